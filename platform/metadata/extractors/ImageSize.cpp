#include "platform/metadata/extractors/ImageSize.h"

#include <QImageReader>

namespace extractors {

std::optional<QSize> imagePixelSize(const QString& path)
{
    QImageReader reader(path);
    // Qt's SVG reader inflates a compressed drawing, whatever the file's name, without any
    // limit to learn its size: such a file gets none.
    if (reader.format() == "svgz")
        return std::nullopt;
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace extractors
