#include "platform/metadata/extractors/ImageSize.h"

#include "platform/metadata/extractors/ExifOrientation.h"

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
    return size;
}

} // namespace extractors
