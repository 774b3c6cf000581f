#include "platform/metadata/extractors/SvgSize.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <limits>
#include <zlib.h>

namespace extractors {

namespace {

// The start of a gzip stream inflated, at most kSvgHeadBytes of it; what inflated before a
// damaged or cut-off part is kept.
QByteArray inflatedStart(const QByteArray& packed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    QByteArray out(kSvgHeadBytes, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    inflate(&stream, Z_SYNC_FLUSH);
    out.truncate(qsizetype(stream.total_out));
    inflateEnd(&stream);
    return out;
}

// An absolute SVG length in pixels at 96 dots per inch; none for other lengths, and for
// lengths no picture can have (not positive, or more pixels than an int holds).
std::optional<double> absoluteLength(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*(pt|pc|mm|cm|in)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = match.capturedView(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QStringView unit = match.capturedView(2);
    const double perInch = unit == u"pt"   ? 72
                           : unit == u"pc" ? 6
                           : unit == u"mm" ? 25.4
                           : unit == u"cm" ? 2.54
                                           : 1;
    const double pixels = number * 96.0 / perInch;
    if (!(pixels > 0 && pixels < double(std::numeric_limits<int>::max())))
        return std::nullopt;
    return pixels;
}

} // namespace

SvgAbsoluteSize svgAbsoluteSize(const QByteArray& fileStart)
{
    const bool packed = fileStart.startsWith("\x1f\x8b");
    QXmlStreamReader xml(packed ? inflatedStart(fileStart) : fileStart.left(kSvgHeadBytes));
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
    }
    if (!xml.isStartElement() || xml.name() != u"svg")
        return {};
    const QXmlStreamAttributes attributes = xml.attributes();
    return {absoluteLength(attributes.value(QLatin1String("width"))),
            absoluteLength(attributes.value(QLatin1String("height")))};
}

} // namespace extractors
