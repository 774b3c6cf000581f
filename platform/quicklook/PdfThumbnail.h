// PDF documents pictured for the thumbnailer.
#pragma once

#include "platform/quicklook/QuickLook.h"

#include <QSizeF>

class QIODevice;

namespace quicklook::detail {

// The first page of a PDF read from the start of the open file, rendered at the resolution
// that fills the box.
Thumbnail pdfThumbnail(QIODevice& file, const QSizeF& box);

} // namespace quicklook::detail
