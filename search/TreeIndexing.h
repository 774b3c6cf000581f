// Indexing a folder tree by match key for the uploads match cache. Several threads of the
// shared pool read folders at once (reading is bound by system calls, not by one core), and
// the results go into the index in one fixed order whichever thread read which folder.
#pragma once

#include "search/MatchIndex.h"

#include <QString>

namespace treeindex {

// The match key of a folder, and of anything else from its size.
QString folderKey(const QString& name);
QString fileKey(const QString& name, qint64 size);

// Adds every item below the folder to the index: depth first, a folder's entries before
// the contents of its sub-folders, each folder in the file system's order. Hidden entries
// and package contents are included; symbolic links are indexed but not followed.
void indexTree(const QString& folder, MatchIndex& index);

} // namespace treeindex
