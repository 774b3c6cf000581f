#include "platform/quicklook/DesktopThumbnail.h"

#include "platform/quicklook/RasterThumbnail.h"
#include "platform/thumbnailers/DesktopThumbnailers.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace quicklook {

std::optional<QByteArray> installedThumbnailPng(const QString& path, const QMimeType& type,
                                                const QSizeF& box, bool& failed)
{
    failed = false;
    const int size = int(std::clamp(std::ceil(std::max(box.width(), box.height())), 1.0, 4096.0));
    const std::optional<thumbnailers::Result> result =
        thumbnailers::installedThumbnail(path, type, size);
    if (!result || result->outcome == thumbnailers::Outcome::Unavailable)
        return std::nullopt;
    // A thumbnailer that fails, hangs or writes something else than a picture was given a
    // file it cannot read.
    failed = result->outcome != thumbnailers::Outcome::Written;
    if (failed)
        return std::nullopt;
    return result->output;
}

} // namespace quicklook

namespace quicklook::detail {

Thumbnail desktopThumbnail(const QString& path, const QMimeType& type, const QSizeF& box)
{
    bool failed = false;
    std::optional<QByteArray> png = installedThumbnailPng(path, type, box, failed);
    if (!png)
        return {QImage(), failed};
    QBuffer buffer(&*png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (reader.format() != "png")
        return {QImage(), true};
    std::optional<QImage> image = readScaledImage(reader, box);
    if (!image)
        return {QImage(), true};
    return {*image, false};
}

} // namespace quicklook::detail
