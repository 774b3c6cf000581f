#include "platform/quicklook/ThumbnailSources.h"

#include <mutex>
#include <poppler-qt6.h>

namespace quicklook::detail {

namespace {

// Poppler writes every parse error of a damaged file to standard error; the thumbnailer
// reports damage itself.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    });
}

} // namespace

Thumbnail pdfThumbnail(const QString& path, const QSizeF& box)
{
    silencePoppler();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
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
    const QSize size = filledSize(points, box);
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxDecodedPixels)
        return {QImage(), true};
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const double xResolution = 72.0 * size.width() / points.width();
    const double yResolution = 72.0 * size.height() / points.height();
    QImage image = page->renderToImage(xResolution, yResolution);
    if (image.isNull())
        return {QImage(), true};
    // Rounding in the renderer may add a pixel.
    const QSize fitted = fittedSize(image.size(), box);
    if (fitted != image.size())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {image, false};
}

} // namespace quicklook::detail
