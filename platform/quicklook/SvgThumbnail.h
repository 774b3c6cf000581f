// SVG drawings pictured for the thumbnailer.
#pragma once

#include "platform/quicklook/QuickLook.h"

#include <QSizeF>

class QIODevice;

namespace quicklook::detail {

// SVG read from the start of the open file, drawn to fill the box.
Thumbnail svgThumbnail(QIODevice& file, const QSizeF& box);

} // namespace quicklook::detail
