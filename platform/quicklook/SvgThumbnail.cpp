#include "platform/quicklook/SvgThumbnail.h"

#include "platform/quicklook/DrawingFile.h"
#include "platform/quicklook/ThumbnailSources.h"

#include <QPainter>
#include <QSvgRenderer>

namespace quicklook::detail {

Thumbnail svgThumbnail(QIODevice& file, const QSizeF& box)
{
    QSvgRenderer renderer;
    if (!loadDrawing(renderer, file))
        return {QImage(), true};
    QSizeF natural = renderer.viewBoxF().size();
    if (natural.isEmpty())
        natural = renderer.defaultSize();
    // A drawing without a size of its own fills the box.
    const QSize size = filledSize(natural.isEmpty() ? box : natural, box);
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxDecodedPixels)
        return {QImage(), true};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return {image, false};
}

} // namespace quicklook::detail
