// Plain-text and source files pictured for the thumbnailer.
#pragma once

#include "platform/quicklook/QuickLook.h"

#include <QSizeF>

class QIODevice;

namespace quicklook::detail {

// The first lines of a plain-text or source file read from the start of the open file, in a
// monospace font, black on a white upright page that fits the box. Only the file's first
// 4 KiB and 40 lines are read; bytes that are not UTF-8 show as replacement characters, tabs
// are expanded, long lines cut.
Thumbnail textThumbnail(QIODevice& file, const QSizeF& box);

} // namespace quicklook::detail
