// Pictures of items and the application's named images, drawn to fit a size in pixels.
//
// Icons come from the desktop's icon theme; the application ships a generic document, a
// folder and a computer for themes that lack them, and its own images ("icloud.png").
// Every function is safe to call from any thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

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

// Draws the first of the theme's icons with one of the names, at most the size; null when
// the theme has none of them.
using ThemeIconDrawer = std::function<QImage(const QStringList& names, const QSize& size)>;

// Replaces where theme icons are drawn (the agent has its preview workers draw them: the
// theme's files are read by the image format plugins); an empty drawer draws them here.
void setThemeIconDrawer(ThemeIconDrawer drawer);

// Draws a theme icon in this process.
QImage drawThemeIcon(const QStringList& names, const QSize& size);

// When no icon theme is set (the offscreen platform, minimal sessions), adds the system's
// icon folders to the search paths and picks Adwaita, or hicolor when Adwaita is missing.
void ensureIconTheme();

} // namespace icons
