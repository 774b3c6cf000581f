// Enumerates every entry below a query's folders: straight from the directory listings (an
// entry's kind comes from readdir, with a status call only when the file system does not
// report it), never following symbolic links, never entering /proc, /sys or /dev, skipping
// hidden entries (names beginning with ".") and folders it cannot read. The folders
// themselves are not entries; one that is a symbolic link is followed, as the caller named
// it. Several threads list folders at once, each taking the next pending folder.
#pragma once

#include "platform/metadata/ItemAttributes.h"

#include <QStringList>
#include <functional>
#include <string_view>

namespace scan {

// Receives each entry with the number of the worker thread that found it (0 to workers - 1),
// so that it can keep state per worker without locks. It may take the entry over (move from
// it); the walker prepares a fresh one for each call.
using EntryVisitor = std::function<void(int worker, ItemAttributes& entry)>;

struct WalkOptions
{
    int workers = 1;
    // Leaves out the operating system's trees (/usr, /etc, ...; see isSystemPath).
    bool skipSystemTrees = false;
};

void walkFolders(const QStringList& folders, const WalkOptions& options, const EntryVisitor& visit);

// How many threads a scan uses: the machine's cores, at most four.
int scanWorkerCount();

// True for /proc, /sys and /dev and anything below them.
bool isPseudoFileSystemPath(std::string_view path);

} // namespace scan
