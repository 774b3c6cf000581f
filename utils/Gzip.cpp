#include "utils/Gzip.h"

#include <QIODevice>
#include <QScopeGuard>
#include <zlib.h>

namespace {

constexpr qsizetype kChunk = 64 * 1024;
// Window bits for a gzip wrapper around the deflate data, with the largest window.
constexpr int kGzipWindowBits = 15 + 16;

} // namespace

std::optional<QByteArray> gunzip(QIODevice& input, qint64 limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK)
        return std::nullopt;
    const auto end = qScopeGuard([&stream] { inflateEnd(&stream); });

    QByteArray packed(kChunk, Qt::Uninitialized);
    QByteArray chunk(kChunk, Qt::Uninitialized);
    QByteArray inflated;
    int status = Z_OK;
    for (;;) {
        if (stream.avail_in == 0) {
            const qint64 count = input.read(packed.data(), packed.size());
            if (count < 0)
                return std::nullopt;
            if (count == 0)
                break;
            stream.next_in = reinterpret_cast<Bytef*>(packed.data());
            stream.avail_in = uInt(count);
        }
        // Bytes after the end of a member begin the next one.
        if (status == Z_STREAM_END && inflateReset(&stream) != Z_OK)
            return std::nullopt;
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            return std::nullopt;
        const qsizetype produced = chunk.size() - qsizetype(stream.avail_out);
        if (inflated.size() + produced > limit)
            return std::nullopt;
        inflated.append(chunk.constData(), produced);
    }
    if (status != Z_STREAM_END)
        return std::nullopt;
    return inflated;
}
