#include "platform/metadata/extractors/ImageSize.h"

#include "platform/metadata/extractors/ExifOrientation.h"
#include "platform/metadata/extractors/SvgSize.h"

#include <QFile>
#include <QImageReader>

namespace extractors {

std::optional<QSize> imagePixelSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    if (shownTransformation(reader).testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    if (reader.format() == "svg" || reader.format() == "svgz") {
        if (!file.seek(0))
            return size;
        const SvgAbsoluteSize drawn = svgAbsoluteSize(file.read(kSvgHeadBytes));
        if (drawn.width)
            size.setWidth(qRound(*drawn.width));
        if (drawn.height)
            size.setHeight(qRound(*drawn.height));
        if (size.isEmpty())
            return std::nullopt;
    }
    return size;
}

} // namespace extractors
