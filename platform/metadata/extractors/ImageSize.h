// The pixel size of an image file, read from its header without decoding the pixels.
#pragma once

#include <QSize>
#include <QString>
#include <optional>

namespace extractors {

// Width and height in pixels of the picture as shown (its EXIF orientation applied, SVG
// lengths in absolute units at 96 dots per inch), or none when the file is no image a
// reader understands.
std::optional<QSize> imagePixelSize(const QString& path);

} // namespace extractors
