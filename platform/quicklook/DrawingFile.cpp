#include "platform/quicklook/DrawingFile.h"

#include "utils/Gzip.h"

#include <QFile>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace quicklook::detail {

namespace {

const QByteArray kGzipMagic = QByteArrayLiteral("\x1f\x8b");

} // namespace

bool loadDrawing(QSvgRenderer& renderer, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.peek(kGzipMagic.size()) != kGzipMagic) {
        QXmlStreamReader reader(&file);
        return renderer.load(&reader);
    }
    const std::optional<QByteArray> drawing = gunzip(file, kMaxInflatedDrawing);
    // The renderer would inflate a drawing compressed twice once more, without a limit; no
    // drawing begins with those bytes.
    if (!drawing || drawing->startsWith(kGzipMagic))
        return false;
    return renderer.load(*drawing);
}

} // namespace quicklook::detail
