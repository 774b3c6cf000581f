// The readers behind the file thumbnailer, one per kind of file, and the helpers they
// share. Each returns a picture of at most the box, never enlarged beyond it.
#pragma once

#include "platform/quicklook/QuickLook.h"

#include <QFileInfo>
#include <QImage>
#include <QMimeType>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

class QImageReader;

namespace quicklook::detail {

// The size scaled down to fit the box, keeping its aspect ratio; never enlarged, at least
// one pixel each way. Empty when the size or the box is.
QSize fittedSize(const QSizeF& size, const QSizeF& box);

// The size scaled to fill the box as far as its aspect ratio allows, enlarged when smaller
// (for pictures drawn from vectors). Empty when the size or the box is.
QSize filledSize(const QSizeF& size, const QSizeF& box);

// Reads the reader's image scaled down to fit the box, applying its EXIF orientation.
// Nothing when its size is unknown, its decoded pixels would exceed kMaxDecodedPixels, or
// it cannot be read. progressiveJpeg marks a JPEG whose decoder holds the whole image.
std::optional<QImage> readScaledImage(QImageReader& reader, const QSizeF& box,
                                      bool progressiveJpeg = false);

// The readers of files open for reading, each from the start of the file.
// JPEG, PNG, GIF, BMP, WebP and TIFF through Qt's readers, shrunk while loading.
Thumbnail rasterThumbnail(QIODevice& file, const QSizeF& box);
// SVG drawn to fill the box.
Thumbnail svgThumbnail(QIODevice& file, const QSizeF& box);
// The first page of a PDF, rendered at the resolution that fills the box.
Thumbnail pdfThumbnail(QIODevice& file, const QSizeF& box);
// A frame of a video, opened by a path (the video library opens files itself).
Thumbnail videoThumbnail(const QString& path, const QSizeF& box);
// The first lines of a plain-text or source file in a monospace font, black on a white
// upright page that fits the box. Only the file's first 4 KiB and 40 lines are read; bytes
// that are not UTF-8 show as replacement characters, tabs are expanded, long lines cut.
Thumbnail textThumbnail(QIODevice& file, const QSizeF& box);
// The PNG written by the installed desktop thumbnailer for the type, read like a raster
// image. Null, and not damaged, when no thumbnailer takes the type or none can be run.
Thumbnail desktopThumbnail(const QString& path, const QMimeType& type, const QSizeF& box);

// The path of a fresh thumbnail of the file in the freedesktop.org thumbnail cache that
// fills the box, judged from its header and text chunks without decoding it; empty when
// there is none.
QString freshCacheEntry(const QFileInfo& file, const QSizeF& box);
// The PNG of a cache entry scaled to fit the box; null when it cannot be read.
QImage decodedCacheEntry(QIODevice& entry, const QSizeF& box);

// Width of the white margin around the picture of a document icon that fits the box.
int documentIconMargin(const QSizeF& box);
// The picture on a white page with a thin border, the margin wide on every side.
QImage drawDocumentIcon(const QImage& picture, int margin);

} // namespace quicklook::detail
