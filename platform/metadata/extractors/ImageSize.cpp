#include "platform/metadata/extractors/ImageSize.h"

#include "platform/metadata/extractors/ExifOrientation.h"
#include "platform/metadata/extractors/FileDecoder.h"
#include "platform/metadata/extractors/FileReading.h"
#include "platform/metadata/extractors/SvgSize.h"
#include "platform/quicklook/DrawingFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace extractors {

namespace {

// The size of the picture or drawing read from the device, as it is shown.
std::optional<QSize> shownSize(QIODevice& device)
{
    QImageReader reader(&device);
    reader.setAutoTransform(false);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    if (shownTransformation(reader).testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    if (reader.format() == "svg") {
        if (!device.seek(0))
            return size;
        const SvgAbsoluteSize drawn = svgAbsoluteSize(device.read(kSvgHeadBytes));
        if (drawn.width)
            size.setWidth(qRound(*drawn.width));
        if (drawn.height)
            size.setHeight(qRound(*drawn.height));
        if (size.isEmpty())
            return std::nullopt;
    }
    return size;
}

} // namespace

std::optional<QSize> imagePixelSize(const QByteArray& nativePath)
{
    if (const std::shared_ptr<const FileDecoder> decoder = fileDecoder())
        return decoder->imagePixelSize(nativePath);
    const FileDescriptor fd = openRegularFile(nativePath);
    QFile file;
    if (!fd.valid() || !file.open(fd.get(), QIODevice::ReadOnly))
        return std::nullopt;
    return imagePixelSize(file);
}

std::optional<QSize> imagePixelSize(QIODevice& file)
{
    if (!quicklook::detail::isCompressedDrawing(file))
        return shownSize(file);
    // Qt's SVG reader inflates a compressed drawing, whatever the file's name, without any
    // limit: it is inflated here, within the limit every drawing has.
    std::optional<QByteArray> drawing = quicklook::detail::inflatedDrawing(file);
    if (!drawing)
        return std::nullopt;
    QBuffer buffer(&*drawing);
    buffer.open(QIODevice::ReadOnly);
    return shownSize(buffer);
}

} // namespace extractors
