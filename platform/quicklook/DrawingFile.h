// SVG drawings read from files, plain or gzip-compressed (.svgz). The compressed form is
// inflated here, up to a limit, because Qt's SVG reader inflates it without one: a file of
// one megabyte can hold a gigabyte of drawing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

class QIODevice;
class QSvgRenderer;

namespace quicklook::detail {

// Most bytes a compressed drawing may inflate to.
inline constexpr qint64 kMaxInflatedDrawing = 32 * 1024 * 1024;

// Whether the device's next bytes begin a gzip stream, as in a compressed drawing.
bool isCompressedDrawing(QIODevice& device);
// The drawing text of the gzip-compressed drawing read from the device. Nothing when it is
// damaged, inflates beyond kMaxInflatedDrawing, or is compressed once more inside.
std::optional<QByteArray> inflatedDrawing(QIODevice& device);

// Loads the drawing read from the open file into the renderer, compressed or not whatever
// its name says. False when it cannot be read or parsed, or inflates beyond
// kMaxInflatedDrawing.
bool loadDrawing(QSvgRenderer& renderer, QIODevice& file);

} // namespace quicklook::detail
