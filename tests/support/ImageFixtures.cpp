#include "tests/support/ImageFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>
#include <cstdlib>
#include <zlib.h>

namespace fixtures {

namespace {

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const char* type, const QByteArray& payload)
{
    const QByteArray typed = QByteArray(type) + payload;
    const auto crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return bigEndian32(quint32(payload.size())) + typed + bigEndian32(crc);
}

// A GIF of one colour, its LZW data left uncompressed: 9-bit codes, with a clear code
// before the code table would grow to 10 bits.
QByteArray solidGif(const QSize& size, QRgb color)
{
    QByteArray gif("GIF89a");
    gif += char(size.width() & 0xff);
    gif += char(size.width() >> 8);
    gif += char(size.height() & 0xff);
    gif += char(size.height() >> 8);
    gif += QByteArray::fromHex("f70000"); // global table of 256 colours
    QByteArray palette(256 * 3, '\0');
    palette[0] = char(qRed(color));
    palette[1] = char(qGreen(color));
    palette[2] = char(qBlue(color));
    gif += palette;
    gif += QByteArray::fromHex("2c00000000"); // image at 0, 0
    gif += char(size.width() & 0xff);
    gif += char(size.width() >> 8);
    gif += char(size.height() & 0xff);
    gif += char(size.height() >> 8);
    gif += QByteArray::fromHex("0008"); // no local table; minimum code size 8

    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    const auto put = [&](quint32 code) {
        bits |= code << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            codes += char(bits & 0xff);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    const qint64 pixels = qint64(size.width()) * size.height();
    for (qint64 i = 0; i < pixels; ++i) {
        if (i % 254 == 0)
            put(256); // clear
        put(0);
    }
    put(257); // end of information
    if (bitCount > 0)
        codes += char(bits & 0xff);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += QByteArray::fromHex("003b"); // block terminator, trailer
    return gif;
}

} // namespace

QImage solidImage(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QImage noiseImage(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    return image;
}

QImage twoToneImage(const QSize& size, Qt::Orientation orientation, int split)
{
    QImage image = solidImage(size, Qt::blue);
    QPainter painter(&image);
    painter.fillRect(orientation == Qt::Horizontal ? QRect(0, 0, split, size.height())
                                                   : QRect(0, 0, size.width(), split),
                     Qt::red);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    if (qstrcmp(format, "gif") == 0)
        return solidGif(image.size(), image.pixel(0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

QByteArray pngDeclaring(const QSize& size)
{
    QByteArray header = bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()));
    header += QByteArray::fromHex("0802000000"); // 8-bit RGB, no interlace
    const QByteArray row(1 + 3 * qsizetype(size.width()), '\0');
    uLongf packedSize = compressBound(uLong(row.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(row.constData()), uLong(row.size()));
    packed.truncate(qsizetype(packedSize));
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) +
           pngChunk("IDAT", packed) + pngChunk("IEND", QByteArray());
}

QByteArray jpegDeclaring(QByteArray jpeg, const QSize& size)
{
    // Baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    const qsizetype frame = jpeg.indexOf(QByteArray::fromHex("ffc0"));
    if (frame < 0)
        std::abort();
    qToBigEndian(quint16(size.height()), jpeg.data() + frame + 5);
    qToBigEndian(quint16(size.width()), jpeg.data() + frame + 7);
    return jpeg;
}

QByteArray jpegWithOrientation(const QByteArray& jpeg, int orientation, OrientationTag tag)
{
    const bool bigEndian = tag == OrientationTag::LongBigEndian;
    const bool asLong = tag != OrientationTag::ShortLittleEndian;
    QByteArray tiff = bigEndian ? "MM" : "II";
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff += char((value >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xff);
    };
    put(42, 2);
    put(8, 4); // the first IFD follows the header
    put(1, 2); // with one entry: the orientation tag, its type, count 1 and value
    put(0x0112, 2);
    put(asLong ? 4 : 3, 2);
    put(1, 4);
    put(quint32(orientation), asLong ? 4 : 2);
    if (!asLong)
        put(0, 2); // the rest of the 4-byte value field
    put(0, 4);     // no next IFD
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    const auto length = quint16(exif.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray pdfPage(const QSizeF& points, const QColor& color)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), color);
    painter.end();
    return bytes;
}

bool isNear(QRgb pixel, const QColor& color, int tolerance)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance &&
           std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

} // namespace fixtures
