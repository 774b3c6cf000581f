// Thumbnails taken from the freedesktop.org thumbnail cache.
#pragma once

#include <QFileInfo>
#include <QImage>
#include <QSizeF>
#include <QString>

class QIODevice;

namespace quicklook::detail {

// The path of a fresh thumbnail of the file in the freedesktop.org thumbnail cache that
// fills the box, judged from its header and text chunks without decoding it; empty when
// there is none.
QString freshCacheEntry(const QFileInfo& file, const QSizeF& box);
// The PNG of a cache entry scaled to fit the box; null when it cannot be read.
QImage decodedCacheEntry(QIODevice& entry, const QSizeF& box);

} // namespace quicklook::detail
