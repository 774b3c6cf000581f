// SVG drawings read from files, plain or gzip-compressed (.svgz). The compressed form is
// inflated here, up to a limit, because Qt's SVG reader inflates it without one: a file of
// one megabyte can hold a gigabyte of drawing.
#pragma once

#include <QString>
#include <QtGlobal>

class QSvgRenderer;

namespace quicklook::detail {

// Most bytes a compressed drawing may inflate to.
inline constexpr qint64 kMaxInflatedDrawing = 32 * 1024 * 1024;

// Loads the drawing of the file into the renderer, compressed or not whatever its name
// says. False when it cannot be read or parsed, or inflates beyond kMaxInflatedDrawing.
bool loadDrawing(QSvgRenderer& renderer, const QString& path);

} // namespace quicklook::detail
