#include "platform/quicklook/ThumbnailCache.h"

#include "platform/quicklook/RasterThumbnail.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <zlib.h>

namespace quicklook::detail {

namespace {

// Longest text chunk read, before and after decompression; the keys a thumbnail cache
// entry carries are short.
constexpr quint32 kMaxTextChunk = 64 * 1024;

// The zlib stream inflated, or nothing when it is damaged or inflates beyond the limit.
std::optional<QByteArray> inflated(const QByteArray& packed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray out(kMaxTextChunk, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const auto written = qsizetype(stream.total_out);
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    out.truncate(written);
    return out;
}

// The text of a tEXt, zTXt or iTXt chunk after its keyword; nothing when it is damaged.
std::optional<QByteArray> chunkText(const QByteArray& type, const QByteArray& afterKeyword)
{
    if (type == "tEXt")
        return afterKeyword;
    if (type == "zTXt") // compression method, zlib stream
        return afterKeyword.isEmpty() ? std::nullopt : inflated(afterKeyword.mid(1));
    // iTXt: compression flag, method, language tag\0, translated keyword\0, text
    if (afterKeyword.size() < 2)
        return std::nullopt;
    const qsizetype language = afterKeyword.indexOf('\0', 2);
    const qsizetype translated = language < 0 ? -1 : afterKeyword.indexOf('\0', language + 1);
    if (translated < 0)
        return std::nullopt;
    const QByteArray text = afterKeyword.mid(translated + 1);
    return afterKeyword.at(0) == 0 ? std::optional(text) : inflated(text);
}

// The text chunks before the image data of a PNG file, by keyword. Qt's reader cannot give
// them: it splits keys at the "::" of "Thumb::URI".
QHash<QByteArray, QByteArray> pngTexts(QIODevice& file)
{
    QHash<QByteArray, QByteArray> texts;
    if (file.read(8) != QByteArrayLiteral("\x89PNG\r\n\x1a\n"))
        return texts;
    for (;;) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return texts;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4);
        if (type == "IDAT" || type == "IEND")
            return texts;
        if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && length <= kMaxTextChunk) {
            const QByteArray payload = file.read(length);
            const qsizetype end = payload.indexOf('\0');
            if (payload.size() != qsizetype(length) || end <= 0)
                return texts;
            if (const std::optional<QByteArray> text = chunkText(type, payload.mid(end + 1)))
                texts.insert(payload.left(end), *text);
            if (file.skip(4) != 4) // CRC
                return texts;
        } else if (file.skip(qint64(length) + 4) != qint64(length) + 4) {
            return texts;
        }
    }
}

// The width and height a PNG's header chunk declares; empty when it has none.
QSize pngSize(QIODevice& file)
{
    const QByteArray head = file.read(24);
    if (head.size() != 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return QSize();
    const auto side = [&head](int at) {
        return int(std::min<quint32>(qFromBigEndian<quint32>(head.constData() + at), INT_MAX));
    };
    return QSize(side(16), side(20));
}

// The file's URI as GLib writes it (g_filename_to_uri), which names the desktop's cache
// entries: the path's bytes with all but the unreserved characters and !$&'()*+,=:@/
// escaped, upper-case hexadecimal digits.
QByteArray cacheUri(const QFileInfo& file)
{
    return QByteArrayLiteral("file://") +
           QFile::encodeName(file.absoluteFilePath()).toPercentEncoding("!$&'()*+,=:@/");
}

// The whole seconds of a Thumb::MTime value; writers may add a fraction
// ("1797628724.678854").
std::optional<qint64> wholeSeconds(const QByteArray& text)
{
    const qsizetype point = text.indexOf('.');
    const QByteArray fraction = point < 0 ? QByteArray() : text.mid(point + 1);
    if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = text.left(point < 0 ? text.size() : point).toLongLong(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
}

} // namespace

QString freshCacheEntry(const QFileInfo& file, const QSizeF& box)
{
    // The freedesktop.org thumbnail cache: <md5 of the file URI>.png
    // in one folder per size, from 128 to 1024 pixels on the longer side. A thumbnail is
    // fresh when it names the file's URI and its modification time in whole seconds.
    const QByteArray uri = cacheUri(file);
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QLatin1String("/thumbnails/");
    const qint64 modified = file.lastModified().toSecsSinceEpoch();
    for (const char* folder : {"normal", "large", "x-large", "xx-large"}) {
        QFile candidate(cache + QLatin1String(folder) + QLatin1Char('/') + name);
        if (!candidate.open(QIODevice::ReadOnly))
            continue;
        // Large enough when it fills the box without being enlarged.
        const QSize size = pngSize(candidate);
        if (!(size.width() >= box.width() || size.height() >= box.height()) || !candidate.seek(0))
            continue;
        const QHash<QByteArray, QByteArray> texts = pngTexts(candidate);
        if (texts.value("Thumb::URI") == uri &&
            wholeSeconds(texts.value("Thumb::MTime")) == modified)
            return candidate.fileName();
    }
    return QString();
}

QImage decodedCacheEntry(QIODevice& entry, const QSizeF& box)
{
    QImageReader reader(&entry, "png");
    return readScaledImage(reader, box).value_or(QImage());
}

} // namespace quicklook::detail
