// The pixel size of an image file, read from its header without decoding the pixels.
#pragma once

#include <QByteArray>
#include <QSize>
#include <optional>

class QIODevice;

namespace extractors {

// Width and height in pixels of the picture as shown (its EXIF orientation applied, SVG
// lengths in absolute units at 96 dots per inch), or none when the file is no image a
// reader understands. Through the installed FileDecoder when there is one.
std::optional<QSize> imagePixelSize(const QByteArray& nativePath);

// The same, read in this process from a file open for reading.
std::optional<QSize> imagePixelSize(QIODevice& file);

} // namespace extractors
