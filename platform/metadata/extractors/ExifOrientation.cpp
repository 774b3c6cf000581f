#include "platform/metadata/extractors/ExifOrientation.h"

#include <QIODevice>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

namespace extractors {

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;
constexpr quint16 kLongType = 4;

// The TIFF structure after an APP1 segment's "Exif\0\0", read in its own byte order with
// every offset checked against its size.
class TiffReader
{
public:
    explicit TiffReader(QByteArrayView tiff) : m_tiff(tiff)
    {
        m_littleEndian = tiff.startsWith("II");
        m_valid = (m_littleEndian || tiff.startsWith("MM")) && u16(2) == 42;
    }

    std::optional<int> orientation() const
    {
        if (!m_valid)
            return std::nullopt;
        const std::optional<quint32> ifd = u32(4);
        const std::optional<quint16> count = ifd ? u16(*ifd) : std::nullopt;
        if (!count)
            return std::nullopt;
        for (quint32 entry = 0; entry < *count; ++entry) {
            const qsizetype at = qsizetype(*ifd) + 2 + qsizetype(entry) * 12;
            if (u16(at) != kOrientationTag)
                continue;
            const std::optional<quint16> type = u16(at + 2);
            std::optional<quint32> value;
            if (type == kShortType)
                value = u16(at + 8);
            else if (type == kLongType)
                value = u32(at + 8);
            if (u32(at + 4) == quint32(1) && value && *value >= 1 && *value <= 8)
                return int(*value);
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    std::optional<quint16> u16(qsizetype at) const
    {
        if (at < 0 || at + 2 > m_tiff.size())
            return std::nullopt;
        const uchar* data = reinterpret_cast<const uchar*>(m_tiff.data()) + at;
        return m_littleEndian ? qFromLittleEndian<quint16>(data) : qFromBigEndian<quint16>(data);
    }
    std::optional<quint32> u32(qsizetype at) const
    {
        if (at < 0 || at + 4 > m_tiff.size())
            return std::nullopt;
        const uchar* data = reinterpret_cast<const uchar*>(m_tiff.data()) + at;
        return m_littleEndian ? qFromLittleEndian<quint32>(data) : qFromBigEndian<quint32>(data);
    }

    QByteArrayView m_tiff;
    bool m_littleEndian = false;
    bool m_valid = false;
};

} // namespace

std::optional<int> jpegExifOrientation(QIODevice& device)
{
    if (device.read(2) != QByteArrayLiteral("\xFF\xD8"))
        return std::nullopt;
    // The segments before the image data; EXIF lies in one of the first APP1 segments.
    for (;;) {
        const QByteArray marker = device.read(4);
        if (marker.size() != 4 || uchar(marker[0]) != 0xFF)
            return std::nullopt;
        const auto code = uchar(marker[1]);
        const int length = (uchar(marker[2]) << 8) | uchar(marker[3]);
        if (code == 0xDA || code == 0xD9 || length < 2)
            return std::nullopt;
        if (code == 0xE1) {
            const QByteArray segment = device.read(length - 2);
            if (segment.size() != length - 2)
                return std::nullopt;
            if (segment.startsWith(QByteArrayView("Exif\0\0", 6)))
                return TiffReader(QByteArrayView(segment).sliced(6)).orientation();
        } else if (device.skip(length - 2) != length - 2) {
            return std::nullopt;
        }
    }
}

QImageIOHandler::Transformations transformationForOrientation(int orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QImageIOHandler::Transformations shownTransformation(QImageReader& reader)
{
    if (reader.format() != "jpeg")
        return reader.transformation();
    QIODevice* device = reader.device();
    if (!device || device->isSequential())
        return reader.transformation();
    const qint64 position = device->pos();
    std::optional<int> orientation;
    if (device->seek(0))
        orientation = jpegExifOrientation(*device);
    device->seek(position);
    return transformationForOrientation(orientation.value_or(1));
}

QImage transformedForShowing(const QImage& stored, QImageIOHandler::Transformations transformation)
{
    // Mirrored and flipped first, then turned clockwise, as the orientations are defined.
    QImage shown = stored.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                   transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        shown = shown.transformed(QTransform().rotate(90));
    return shown;
}

} // namespace extractors
