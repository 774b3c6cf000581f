#include "platform/quicklook/DrawingFile.h"

#include "utils/Gzip.h"

#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace quicklook::detail {

namespace {

const QByteArray kGzipMagic = QByteArrayLiteral("\x1f\x8b");

} // namespace

bool isCompressedDrawing(QIODevice& device)
{
    return device.peek(kGzipMagic.size()) == kGzipMagic;
}

std::optional<QByteArray> inflatedDrawing(QIODevice& device)
{
    std::optional<QByteArray> drawing = gunzip(device, kMaxInflatedDrawing);
    // Qt's readers would inflate a drawing compressed twice once more, without a limit; no
    // drawing begins with those bytes.
    if (drawing && drawing->startsWith(kGzipMagic))
        return std::nullopt;
    return drawing;
}

bool loadDrawing(QSvgRenderer& renderer, QIODevice& file)
{
    if (!isCompressedDrawing(file)) {
        QXmlStreamReader reader(&file);
        return renderer.load(&reader);
    }
    const std::optional<QByteArray> drawing = inflatedDrawing(file);
    return drawing && renderer.load(*drawing);
}

} // namespace quicklook::detail
