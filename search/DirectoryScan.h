// Reading one folder level straight from the system: names and types from readdir and at
// most one stat per entry, relative to the folder's descriptor, so that large folders list
// without opening any entry.
#pragma once

#include <QString>
#include <functional>
#include <sys/stat.h>

namespace dirscan {

// One entry of the folder being read. Valid only during the visit.
struct Entry
{
    const char* name;   // in the file-system encoding (paths::fromNative reads it)
    unsigned char type; // DT_REG, DT_DIR, DT_LNK, ...; DT_UNKNOWN when the file system is silent
    int folderFd;       // descriptor of the folder, for statEntry
};

// Calls visit for every entry of the folder except "." and "..", in the file system's order.
// Answers false when the folder cannot be opened as a folder (or no item can have its name).
bool forEachEntry(const QString& folder, const std::function<void(const Entry&)>& visit);

// True when the path is a folder that exists but cannot be opened for reading (no
// permission): its listing is empty without the folder being empty.
bool isUnreadableFolder(const QString& folder);

// The entry's status, following a symbolic link; a link whose target is missing gives the
// link's own status. False when neither can be read.
bool statEntry(const Entry& entry, struct stat* status);

// True when the entry is a folder, following symbolic links; stats only when the type from
// readdir does not tell.
bool isFolderEntry(const Entry& entry);

// Seconds since the epoch of the status's modification time, fraction kept.
double modificationSeconds(const struct stat& status);

} // namespace dirscan
