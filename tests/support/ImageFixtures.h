// Images, broken image files and documents that the thumbnail and rendering tests make on
// the fly.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace fixtures {

// An image of the size in one colour.
QImage solidImage(const QSize& size, const QColor& color);

// An image of random pixels (the same for every call), which compresses poorly.
QImage noiseImage(const QSize& size);

// An image whose first `split` columns (Qt::Horizontal) or rows (Qt::Vertical) are red and
// the rest blue.
QImage twoToneImage(const QSize& size, Qt::Orientation orientation, int split);

// The image encoded in the format ("jpeg", "png", ...; "gif" for a solid colour image,
// which Qt cannot write).
QByteArray encoded(const QImage& image, const char* format);

// Writes the bytes to folder/name and answers the path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes);

// A PNG that declares the size but carries the data of a single row.
QByteArray pngDeclaring(const QSize& size);

// The JPEG with its frame header changed to declare the size.
QByteArray jpegDeclaring(QByteArray jpeg, const QSize& size);

// How an EXIF segment stores the orientation tag: its type and the TIFF byte order.
enum class OrientationTag
{
    ShortLittleEndian,
    LongLittleEndian,
    LongBigEndian,
};

// The JPEG with an EXIF segment holding the orientation (1 to 8).
QByteArray jpegWithOrientation(const QByteArray& jpeg, int orientation,
                               OrientationTag tag = OrientationTag::ShortLittleEndian);

// A one-page PDF of the page size in points, filled with the colour.
QByteArray pdfPage(const QSizeF& points, const QColor& color);

// True when every channel of the pixel is within the tolerance of the colour's.
bool isNear(QRgb pixel, const QColor& color, int tolerance = 40);

} // namespace fixtures
