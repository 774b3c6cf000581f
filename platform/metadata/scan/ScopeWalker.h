// Enumerates every entry below a folder for a query's scan: depth first, straight from the
// directory listing (the entry's kind comes from readdir, with a status call only when the
// file system does not report it), never following symbolic links, never entering /proc,
// /sys or /dev, skipping hidden entries (names beginning with ".") and folders it cannot
// read. The folder itself is not an entry; when it is a symbolic link, it is followed.
#pragma once

#include "platform/metadata/ItemAttributes.h"

#include <QString>
#include <functional>

namespace scan {

// Calls visit once per entry with the entry's attributes, which the visitor may take over
// (move from); the walker prepares a fresh entry for each call.
void walkFolder(const QString& folder, const std::function<void(ItemAttributes&)>& visit);

// True for /proc, /sys and /dev and anything below them.
bool isPseudoFileSystemPath(std::string_view path);

} // namespace scan
