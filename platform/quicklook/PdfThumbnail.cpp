// The first page of a PDF, drawn by the document module; no picture (the icon is used)
// when the module is missing.
#include "platform/quicklook/PdfThumbnail.h"

#include "platform/documents/DocumentModule.h"
#include "platform/quicklook/ThumbnailSources.h"

namespace quicklook::detail {

Thumbnail pdfThumbnail(QIODevice& file, const QSizeF& box)
{
    const documents::DocumentFunctions* functions = documents::documentFunctions();
    if (!functions)
        return {};
    // The size that fills the box; none when its pixels would be too many.
    const documents::PagePixelSize pixelSize = [&box](const QSizeF& points) {
        const QSize size = filledSize(points, box);
        if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxDecodedPixels)
            return QSize();
        return size;
    };
    documents::RenderedPage page = functions->renderFirstPdfPage(file, pixelSize);
    if (page.image.isNull())
        return {QImage(), page.damaged};
    // Rounding in the renderer may add a pixel.
    const QSize fitted = fittedSize(page.image.size(), box);
    if (fitted != page.image.size())
        page.image = page.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {page.image, false};
}

} // namespace quicklook::detail
