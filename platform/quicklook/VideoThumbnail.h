// Videos pictured for the thumbnailer.
#pragma once

#include "platform/quicklook/QuickLook.h"

#include <QSizeF>
#include <QString>

namespace quicklook::detail {

// A frame of a video, opened by a path (the video library opens files itself).
Thumbnail videoThumbnail(const QString& path, const QSizeF& box);

} // namespace quicklook::detail
