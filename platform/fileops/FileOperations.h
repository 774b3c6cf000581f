// File operations as the file manager offers them: content comparison, copying and moving
// items (files or whole folders), with a readable description of each failure.
#pragma once

#include <QString>

namespace fileops {

// True when an item of any kind, a dangling symbolic link included, has this name.
bool itemExistsAtPath(const QString& path);

// True when both paths hold equal contents: files byte for byte, folders entry by entry
// (same names, recursively equal), symbolic links as links (same target text). False when
// either cannot be read.
bool contentsEqualAtPath(const QString& first, const QString& second);

// Copies the file or folder at source to destination, which must not exist. The copy is
// made under a temporary name in the destination folder and renamed into place when
// complete, so a failed copy never leaves a partial item under the destination's name.
// Permissions and modification times are kept; symbolic links are copied as links.
// On failure answers false and sets errorDescription to a readable reason.
bool copyItemAtPath(const QString& source, const QString& destination, QString* errorDescription);

// Moves the file or folder at source to destination, which must not exist: a rename, or
// across file systems moveItemByCopying. On failure answers false and sets errorDescription.
bool moveItemAtPath(const QString& source, const QString& destination, QString* errorDescription);

// Moves by copying (as copyItemAtPath) and then removing the source. When the source cannot
// be removed at all, the copy is removed again and the source stays as it was.
bool moveItemByCopying(const QString& source, const QString& destination,
                       QString* errorDescription);

} // namespace fileops
