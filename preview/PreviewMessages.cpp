#include "preview/PreviewMessages.h"

#include "preview/PreviewProtocol.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace preview {

namespace {

// A side of a picture that fits a box side: the readers round to whole pixels within it.
bool fitsSide(quint32 side, double boxSide)
{
    return side >= 1 && double(side) <= std::ceil(boxSide);
}

QByteArray encodeList(PayloadWriter& writer, const QStringList& texts)
{
    writer.add(quint32(texts.size()));
    for (const QString& text : texts)
        writer.add(text.toUtf8());
    return writer.bytes();
}

std::optional<QStringList> decodeList(PayloadReader& reader)
{
    const quint32 count = reader.readUInt32();
    QStringList texts;
    // Each entry takes at least its length field, so the count is bounded by the payload.
    for (quint32 i = 0; i < count && reader.ok(); ++i)
        texts.append(QString::fromUtf8(reader.readBytes()));
    if (!reader.atEnd())
        return std::nullopt;
    return texts;
}

} // namespace

QByteArray encodeThumbnailRequest(const ThumbnailRequest& request)
{
    PayloadWriter writer;
    writer.add(request.box.width()).add(request.box.height()).add(request.iconMode);
    writer.add(request.withCacheEntry).add(request.name.toUtf8());
    return writer.bytes();
}

std::optional<ThumbnailRequest> decodeThumbnailRequest(const QByteArray& payload)
{
    PayloadReader reader(payload);
    ThumbnailRequest request;
    const double width = reader.readDouble();
    const double height = reader.readDouble();
    request.box = QSizeF(width, height);
    request.iconMode = reader.readBool();
    request.withCacheEntry = reader.readBool();
    request.name = QString::fromUtf8(reader.readBytes());
    if (!reader.atEnd() || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    return request;
}

QByteArray encodeThumbnailReply(const quicklook::Thumbnail& thumbnail)
{
    PayloadWriter writer;
    writer.add(thumbnail.damaged);
    if (thumbnail.image.isNull()) {
        writer.add(quint32(0)).add(quint32(0)).add(QByteArray());
        return writer.bytes();
    }
    const QImage image = thumbnail.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qsizetype row = qsizetype(image.width()) * 4;
    QByteArray pixels(row * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(pixels.data() + row * y, image.constScanLine(y), size_t(row));
    writer.add(quint32(image.width())).add(quint32(image.height())).add(pixels);
    return writer.bytes();
}

std::optional<quicklook::Thumbnail> decodeThumbnailReply(const QByteArray& payload,
                                                         const QSizeF& box)
{
    PayloadReader reader(payload);
    quicklook::Thumbnail thumbnail;
    thumbnail.damaged = reader.readBool();
    const quint32 width = reader.readUInt32();
    const quint32 height = reader.readUInt32();
    const QByteArray pixels = reader.readBytes();
    if (!reader.atEnd())
        return std::nullopt;
    if (width == 0 && height == 0 && pixels.isEmpty())
        return thumbnail;
    if (!fitsSide(width, box.width()) || !fitsSide(height, box.height()) ||
        pixels.size() != qsizetype(width) * height * 4)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    const qsizetype row = qsizetype(width) * 4;
    for (int y = 0; y < int(height); ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + row * y, size_t(row));
    thumbnail.image = image;
    return thumbnail;
}

QByteArray encodePdfFactsReply(const std::optional<extractors::PdfFacts>& facts)
{
    PayloadWriter writer;
    writer.add(facts.has_value());
    if (!facts)
        return writer.bytes();
    writer.add(facts->pageCount).add(facts->firstPageSize.width());
    writer.add(facts->firstPageSize.height());
    return encodeList(writer, facts->keywords);
}

bool decodePdfFactsReply(const QByteArray& payload, std::optional<extractors::PdfFacts>& facts)
{
    facts.reset();
    PayloadReader reader(payload);
    if (!reader.readBool())
        return reader.atEnd();
    extractors::PdfFacts read;
    read.pageCount = reader.readInt64();
    const double width = reader.readDouble();
    const double height = reader.readDouble();
    read.firstPageSize = QSizeF(width, height);
    std::optional<QStringList> keywords = decodeList(reader);
    if (!keywords || read.pageCount < 0 || !std::isfinite(width) || !std::isfinite(height))
        return false;
    read.keywords = std::move(*keywords);
    facts = std::move(read);
    return true;
}

QByteArray encodePdfTextRequest(qint64 maxBytes)
{
    return PayloadWriter().add(maxBytes).bytes();
}

std::optional<qint64> decodePdfTextRequest(const QByteArray& payload)
{
    PayloadReader reader(payload);
    const qint64 maxBytes = reader.readInt64();
    if (!reader.atEnd() || maxBytes < 0 || maxBytes > kMaxReplyPayload - 4)
        return std::nullopt;
    return maxBytes;
}

std::optional<QByteArray> decodePdfTextReply(const QByteArray& payload, qint64 maxBytes)
{
    PayloadReader reader(payload);
    QByteArray text = reader.readBytes();
    if (!reader.atEnd() || text.size() > maxBytes)
        return std::nullopt;
    return text;
}

QByteArray encodeKeywordsReply(const QStringList& keywords)
{
    PayloadWriter writer;
    return encodeList(writer, keywords);
}

std::optional<QStringList> decodeKeywordsReply(const QByteArray& payload)
{
    PayloadReader reader(payload);
    return decodeList(reader);
}

QByteArray encodeThemeIconRequest(const ThemeIconRequest& request)
{
    PayloadWriter writer;
    writer.add(quint32(request.size.width())).add(quint32(request.size.height()));
    return encodeList(writer, request.names);
}

std::optional<ThemeIconRequest> decodeThemeIconRequest(const QByteArray& payload)
{
    PayloadReader reader(payload);
    const quint32 width = reader.readUInt32();
    const quint32 height = reader.readUInt32();
    std::optional<QStringList> names = decodeList(reader);
    // An icon is drawn at most at the size of the largest preview.
    constexpr quint32 kMaxIconSide = 4096;
    if (!names || width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide)
        return std::nullopt;
    return ThemeIconRequest{std::move(*names), QSize(int(width), int(height))};
}

QByteArray encodeImageSizeReply(const std::optional<QSize>& size)
{
    PayloadWriter writer;
    writer.add(size.has_value());
    if (size)
        writer.add(quint32(size->width())).add(quint32(size->height()));
    return writer.bytes();
}

bool decodeImageSizeReply(const QByteArray& payload, std::optional<QSize>& size)
{
    size.reset();
    PayloadReader reader(payload);
    if (!reader.readBool())
        return reader.atEnd();
    const quint32 width = reader.readUInt32();
    const quint32 height = reader.readUInt32();
    if (!reader.atEnd() || width < 1 || height < 1 || width > INT_MAX || height > INT_MAX)
        return false;
    size = QSize(int(width), int(height));
    return true;
}

} // namespace preview
