// The size an SVG drawing declares in absolute units. Qt's SVG module converts centimetres,
// inches and points at 90 dots per inch; CSS and the desktop's SVG renderers use 96, so a
// width of "40cm" is 1512 pixels, not 1417.
#pragma once

#include <QByteArray>
#include <optional>

namespace extractors {

// The width and height of the root <svg> element in pixels at 96 dots per inch, each only
// when it is given in pt, pc, mm, cm or in (other lengths are left to Qt's reading).
struct SvgAbsoluteSize
{
    std::optional<double> width;
    std::optional<double> height;
};

// Reads the start of the drawing (plain or gzip-compressed, as .svgz files are) from the
// bytes of the file's start.
SvgAbsoluteSize svgAbsoluteSize(const QByteArray& fileStart);

// How much of a file's start svgAbsoluteSize needs: the root element lies near the top.
inline constexpr qint64 kSvgHeadBytes = 64 * 1024;

} // namespace extractors
