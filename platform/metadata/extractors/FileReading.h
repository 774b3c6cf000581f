// Reading regular files for the extractors and the thumbnailer: never blocks on a FIFO or
// device, follows a symbolic link only when asked, and stops at a byte limit.
#pragma once

#include "utils/DirectoryReader.h"

#include <QByteArray>
#include <optional>

namespace extractors {

// A descriptor owned by the object, closed when it goes.
using FileDescriptor = dirs::Descriptor;

// The file opened for reading (blocking reads, closed on exec), or an invalid descriptor
// when the path names no readable regular file.
FileDescriptor openRegularFile(const QByteArray& nativePath, bool followLinks = true);

// Up to maxBytes from the start of the file, or none when the path names no readable
// regular file.
std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, bool followLinks,
                                          qint64 maxBytes);

} // namespace extractors
