// File operations as the file manager offers them: content comparison, copying and moving
// items (files or whole folders), with a readable description of each failure.
#pragma once

#include <QString>

namespace fileops {

// True when both paths hold equal contents: files byte for byte, folders entry by entry
// (same names, recursively equal). False when either cannot be read.
bool contentsEqualAtPath(const QString& first, const QString& second);

// Copies the file or folder at source to destination, which must not exist. The copy is
// made under a temporary name in the destination folder and renamed into place when
// complete, so a failed copy never leaves a partial item under the destination's name.
// On failure answers false and sets errorDescription to a readable reason.
bool copyItemAtPath(const QString& source, const QString& destination, QString* errorDescription);

// Moves the file or folder at source to destination, which must not exist (across file
// systems by copy and delete). On failure answers false and sets errorDescription.
bool moveItemAtPath(const QString& source, const QString& destination, QString* errorDescription);

} // namespace fileops
