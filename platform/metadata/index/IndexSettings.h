// Where the metadata index lives and what it covers: VANTREE_INDEX=off turns it off,
// VANTREE_INDEX_ROOTS (folders separated by ":") replaces its default roots, the home folder
// and the mounted volumes other than "/".
#pragma once

#include <QString>
#include <QStringList>

namespace mdindex {

bool indexEnabled();

// The indexed folders, cleaned, none inside another.
QStringList indexRoots();

// The folder of the index ($XDG_CACHE_HOME/vantree, by default ~/.cache/vantree) and its
// database file.
QString indexFolder();
QString databasePath();

} // namespace mdindex
