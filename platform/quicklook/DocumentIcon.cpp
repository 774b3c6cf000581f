#include "platform/quicklook/DocumentIcon.h"

#include <QPainter>
#include <algorithm>

namespace quicklook::detail {

int documentIconMargin(const QSizeF& box)
{
    // Boxes too small for a visible page get the bare picture.
    const double side = std::min(box.width(), box.height());
    return side >= 16 ? std::max(2, int(side / 16)) : 0;
}

QImage drawDocumentIcon(const QImage& picture, int margin)
{
    QImage page(picture.width() + 2 * margin, picture.height() + 2 * margin,
                QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(margin, margin, picture);
    painter.setPen(QColor(0x9a, 0x9a, 0x9a));
    painter.drawRect(page.rect().adjusted(0, 0, -1, -1));
    return page;
}

} // namespace quicklook::detail
