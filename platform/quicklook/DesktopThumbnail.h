// The types no reader takes, pictured by the desktop's installed thumbnailers.
#pragma once

#include "platform/quicklook/QuickLook.h"

#include <QByteArray>
#include <QMimeType>
#include <QSizeF>
#include <QString>
#include <optional>

namespace quicklook {

// Runs the installed desktop thumbnailer for the type on the file, for a picture that fills
// the box: the PNG it wrote, undecoded. None when no thumbnailer takes the type or none can
// be run, and also, with failed set, when it failed on the file (one it cannot read).
std::optional<QByteArray> installedThumbnailPng(const QString& path, const QMimeType& type,
                                                const QSizeF& box, bool& failed);

} // namespace quicklook

namespace quicklook::detail {

// The PNG written by the installed desktop thumbnailer for the type, read like a raster
// image. Null, and not damaged, when no thumbnailer takes the type or none can be run.
Thumbnail desktopThumbnail(const QString& path, const QMimeType& type, const QSizeF& box);

} // namespace quicklook::detail
