// Pictures of items and the application's named images, drawn to fit a size in pixels.
//
// Icons come from the desktop's icon theme; the application ships a generic document, a
// folder and a computer for themes that lack them, and its own images ("icloud.png").
// Every function is safe to call from any thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace icons {

// The name under which namedImage() gives the stock picture of this computer.
QString computerImageName();

// The icon of the item at the path, at most the size: the theme's icon for the item's
// type ("folder" for folders; the type's own icon, else its generic one), else the shipped
// document or folder. Null when nothing exists at the path or the size is empty.
QImage iconForPath(const QString& path, const QSize& size);

// The named image, at most the size: the stock computer picture (the theme's "computer",
// else the shipped one) or an image the application ships, by file name. Null when no
// image has that name or the size is empty.
QImage namedImage(const QString& name, const QSize& size);

// When no icon theme is set (the offscreen platform, minimal sessions), adds the system's
// icon folders to the search paths and picks Adwaita, or hicolor when Adwaita is missing.
void ensureIconTheme();

} // namespace icons
