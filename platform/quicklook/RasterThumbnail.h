// Raster images pictured through Qt's readers, shrunk while loading.
#pragma once

#include "platform/quicklook/QuickLook.h"

#include <QImage>
#include <QSizeF>
#include <optional>

class QIODevice;
class QImageReader;

namespace quicklook::detail {

// Reads the reader's image scaled down to fit the box, applying its EXIF orientation.
// Nothing when its size is unknown, its decoded pixels would exceed kMaxDecodedPixels, or
// it cannot be read. progressiveJpeg marks a JPEG whose decoder holds the whole image.
std::optional<QImage> readScaledImage(QImageReader& reader, const QSizeF& box,
                                      bool progressiveJpeg = false);

// JPEG, PNG, GIF, BMP, WebP and TIFF through Qt's readers, shrunk while loading; the file
// is read from its start.
Thumbnail rasterThumbnail(QIODevice& file, const QSizeF& box);

} // namespace quicklook::detail
