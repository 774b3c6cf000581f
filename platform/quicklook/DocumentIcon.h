// Thumbnails drawn as document icons: the picture on a white page.
#pragma once

#include <QImage>
#include <QSizeF>

namespace quicklook::detail {

// Width of the white margin around the picture of a document icon that fits the box.
int documentIconMargin(const QSizeF& box);
// The picture on a white page with a thin border, the margin wide on every side.
QImage drawDocumentIcon(const QImage& picture, int margin);

} // namespace quicklook::detail
