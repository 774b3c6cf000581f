// The first page of a PDF drawn with poppler, for the thumbnailer.
#include "platform/documents/module/PdfRendering.h"

#include "platform/documents/module/PdfReading.h"

#include <poppler-qt6.h>

namespace documents::module {

RenderedPage renderFirstPdfPage(QIODevice& file, const PagePixelSize& pixelSize)
{
    const std::unique_ptr<Poppler::Document> document = loadPdf(file);
    if (!document)
        return {QImage(), true};
    if (document->isLocked())
        return {}; // protected by a password: nothing to show, but not damaged
    if (document->numPages() < 1)
        return {QImage(), true};
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return {QImage(), true};
    const QSizeF points = page->pageSizeF();
    const QSize size = pixelSize(points);
    if (size.isEmpty())
        return {QImage(), true};
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const double xResolution = 72.0 * size.width() / points.width();
    const double yResolution = 72.0 * size.height() / points.height();
    QImage image = page->renderToImage(xResolution, yResolution);
    return {image, image.isNull()};
}

} // namespace documents::module
