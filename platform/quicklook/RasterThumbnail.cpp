#include "platform/quicklook/RasterThumbnail.h"

#include "platform/metadata/extractors/ExifOrientation.h"
#include "platform/quicklook/ThumbnailSources.h"

#include <QIODevice>
#include <QImageReader>
#include <algorithm>
#include <cstring>

namespace quicklook::detail {

namespace {

// A progressive JPEG's decoder keeps the coefficients of the whole image (up to 6 bytes a
// pixel), however small the output, so its declared size is capped separately.
constexpr qint64 kMaxProgressiveJpegPixels = 50'000'000;

qint64 pixelCount(const QSize& size)
{
    return qint64(size.width()) * qint64(size.height());
}

// Pixels Qt's JPEG reader decodes for the target: it decodes at 1/2, 1/4 or 1/8 scale
// when the target is at least that much smaller, and scales the rest of the way.
qint64 jpegDecodedPixels(const QSize& declared, const QSize& target)
{
    const int ratio =
        std::min(declared.width() / target.width(), declared.height() / target.height());
    const int denominator = ratio < 2 ? 1 : ratio < 4 ? 2 : ratio < 8 ? 4 : 8;
    const auto scaled = [denominator](int length) {
        return qint64((length + denominator - 1) / denominator);
    };
    return scaled(declared.width()) * scaled(declared.height());
}

struct JpegLayout
{
    bool complete = false;    // has a scan followed by the end-of-image marker
    bool progressive = false; // its frame is progressive
};

bool isStartOfFrame(uchar marker)
{
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Looks for the end-of-image marker in the entropy-coded data that follows: there 0xFF is
// always followed by a stuffed 0x00, a restart marker or the markers between scans, so
// 0xFF 0xD9 can only be the end of the image.
bool findEndOfImage(QIODevice& file)
{
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    bool afterFF = false;
    for (;;) {
        const qint64 count = file.read(chunk.data(), chunk.size());
        if (count <= 0)
            return false;
        const auto* data = reinterpret_cast<const uchar*>(chunk.constData());
        const uchar* end = data + count;
        if (afterFF && data[0] == 0xD9)
            return true;
        afterFF = false;
        const uchar* at = data;
        while (at < end) {
            const auto* ff = static_cast<const uchar*>(std::memchr(at, 0xFF, size_t(end - at)));
            if (!ff)
                break;
            if (ff + 1 == end) {
                afterFF = true;
                break;
            }
            if (ff[1] == 0xD9)
                return true;
            at = ff + 1;
        }
    }
}

// Walks the marker segments of a JPEG up to its first scan, then checks that the image
// data ends. Qt's reader fills a truncated JPEG with grey and reports success, so this is
// how a cut-off file is told from a whole one.
JpegLayout scanJpeg(QIODevice& file)
{
    JpegLayout layout;
    char byte = 0;
    for (;;) {
        // Bytes before a marker are tolerated, as the decoder tolerates them; 0xFF fill
        // bytes may precede the marker code.
        do {
            if (!file.getChar(&byte))
                return layout;
        } while (uchar(byte) != 0xFF);
        do {
            if (!file.getChar(&byte))
                return layout;
        } while (uchar(byte) == 0xFF);
        const auto marker = uchar(byte);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length field
        if (marker == 0xD9)
            return layout; // the image ends before any scan
        uchar lengthField[2];
        if (file.read(reinterpret_cast<char*>(lengthField), 2) != 2)
            return layout;
        const qint64 length = (qint64(lengthField[0]) << 8) | lengthField[1];
        if (length < 2 || file.skip(length - 2) != length - 2)
            return layout;
        if (isStartOfFrame(marker))
            layout.progressive = (marker & 0x03) == 0x02; // C2, C6, CA, CE
        if (marker == 0xDA) {
            // Most files end with the marker; others (with data appended after the image)
            // are searched from the first scan on.
            const qint64 scanStart = file.pos();
            layout.complete = (file.size() - scanStart >= 2 && file.seek(file.size() - 2) &&
                               file.read(2) == QByteArrayLiteral("\xFF\xD9")) ||
                              (file.seek(scanStart) && findEndOfImage(file));
            return layout;
        }
    }
}

bool isPicturedFormat(const QByteArray& format)
{
    static const char* const formats[] = {"jpeg", "png", "gif", "bmp", "webp", "tiff"};
    return std::any_of(std::begin(formats), std::end(formats),
                       [&format](const char* name) { return format == name; });
}

} // namespace

std::optional<QImage> readScaledImage(QImageReader& reader, const QSizeF& box, bool progressiveJpeg)
{
    // The orientation is applied here rather than by the reader, which misses a JPEG's
    // orientation stored as a LONG.
    reader.setAutoTransform(false);
    const QImageIOHandler::Transformations shown = extractors::shownTransformation(reader);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return std::nullopt;
    // The scaled size applies to the stored image, before its orientation is applied.
    const bool turned = shown.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize target = fittedSize(declared, turned ? box.transposed() : box);
    if (target.isEmpty())
        return std::nullopt;
    // The reader's own allocation limit no longer applies once a scaled size is set, so
    // the declared size is checked before anything is decoded.
    const bool jpeg = reader.format() == "jpeg";
    const qint64 decoded = jpeg ? jpegDecodedPixels(declared, target) : pixelCount(declared);
    if (decoded > kMaxDecodedPixels)
        return std::nullopt;
    if (progressiveJpeg && pixelCount(declared) > kMaxProgressiveJpegPixels)
        return std::nullopt;
    if (target != declared)
        reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return extractors::transformedForShowing(image, shown);
}

Thumbnail rasterThumbnail(QIODevice& file, const QSizeF& box)
{
    bool progressiveJpeg = false;
    if (file.peek(2) == QByteArrayLiteral("\xFF\xD8")) {
        const JpegLayout layout = scanJpeg(file);
        if (!layout.complete)
            return {QImage(), true};
        progressiveJpeg = layout.progressive;
        if (!file.seek(0))
            return {};
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!isPicturedFormat(reader.format()))
        return {QImage(), true};
    std::optional<QImage> image = readScaledImage(reader, box, progressiveJpeg);
    if (!image)
        return {QImage(), true};
    return {*image, false};
}

} // namespace quicklook::detail
