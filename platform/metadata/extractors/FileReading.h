// Reading the start of a regular file for the extractors: never blocks on a FIFO or device,
// follows a symbolic link only when asked, and stops at a byte limit.
#pragma once

#include <QByteArray>
#include <optional>

namespace extractors {

// A descriptor (close-on-exec, reads not blocking) of the regular file, or -1 when the
// path names none.
int openRegularFile(const QByteArray& nativePath, bool followLinks);

// Up to maxBytes from the start of the file, or none when the path names no readable
// regular file.
std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, bool followLinks,
                                          qint64 maxBytes);

} // namespace extractors
