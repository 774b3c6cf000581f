#include "platform/metadata/extractors/ImageSize.h"

#include <QImageReader>

namespace extractors {

std::optional<QSize> imagePixelSize(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace extractors
