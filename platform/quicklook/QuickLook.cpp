#include "platform/quicklook/QuickLook.h"

#include "platform/quicklook/DesktopThumbnail.h"
#include "platform/quicklook/DocumentIcon.h"
#include "platform/quicklook/PdfThumbnail.h"
#include "platform/quicklook/RasterThumbnail.h"
#include "platform/quicklook/SvgThumbnail.h"
#include "platform/quicklook/TextThumbnail.h"
#include "platform/quicklook/ThumbnailCache.h"
#include "platform/quicklook/VideoThumbnail.h"

#include <QMimeDatabase>
#include <QMutex>

namespace quicklook {

namespace {

// Which of the agent's own readers pictures a type; Other goes to the installed
// thumbnailers.
enum class FileKind
{
    Other,
    Raster,
    Svg,
    Pdf,
    Video,
    Text,
};

FileKind kindOfFile(const QMimeType& type)
{
    if (type.inherits(QStringLiteral("image/svg+xml")) ||
        type.inherits(QStringLiteral("image/svg+xml-compressed")))
        return FileKind::Svg;
    if (type.inherits(QStringLiteral("application/pdf")))
        return FileKind::Pdf;
    if (type.name().startsWith(QLatin1String("video/")))
        return FileKind::Video;
    static const char* const rasterTypes[] = {"image/jpeg", "image/png",  "image/gif",
                                              "image/bmp",  "image/webp", "image/tiff"};
    for (const char* raster : rasterTypes) {
        if (type.inherits(QLatin1String(raster)))
            return FileKind::Raster;
    }
    // Plain text and source code, but not the markup documents built on text (HTML, XML
    // and the formats on XML), which are no picture of their first lines.
    static const char* const markupTypes[] = {"text/html", "application/xml"};
    if (type.inherits(QStringLiteral("text/plain")) &&
        std::none_of(std::begin(markupTypes), std::end(markupTypes),
                     [&type](const char* markup) { return type.inherits(QLatin1String(markup)); }))
        return FileKind::Text;
    return FileKind::Other;
}

Thumbnail pictureOfFile(const OpenFile& file, const QSizeF& box)
{
    const QMimeType type = typeOfOpenFile(file.contents, file.name);
    if (!file.contents.seek(0))
        return {};
    switch (kindOfFile(type)) {
    case FileKind::Raster:
        return detail::rasterThumbnail(file.contents, box);
    case FileKind::Svg:
        return detail::svgThumbnail(file.contents, box);
    case FileKind::Pdf:
        return detail::pdfThumbnail(file.contents, box);
    case FileKind::Video:
        return detail::videoThumbnail(file.path, box);
    case FileKind::Text:
        return detail::textThumbnail(file.contents, box);
    case FileKind::Other:
        break;
    }
    if (!file.runThumbnailers)
        return {};
    return detail::desktopThumbnail(file.path, type, box);
}

// The box the picture itself fits in: a document icon keeps a margin for its page.
QSizeF pictureBox(const QSizeF& maxSize, int margin)
{
    return QSizeF(maxSize.width() - 2 * margin, maxSize.height() - 2 * margin);
}

QMutex& thumbnailerMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<const Thumbnailer>& installedThumbnailer()
{
    static std::shared_ptr<const Thumbnailer> installed;
    return installed;
}

} // namespace

QMimeType typeOfOpenFile(QFile& contents, const QString& name)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(name, &contents);
    contents.seek(0);
    return type;
}

bool picturedByReaders(const QMimeType& type)
{
    return kindOfFile(type) != FileKind::Other;
}

bool readerOpensByName(const QMimeType& type)
{
    return kindOfFile(type) == FileKind::Video;
}

bool isThumbnailBox(const QSizeF& maxSize)
{
    return maxSize.width() >= 1 && maxSize.height() >= 1;
}

QString freshCachedThumbnail(const QFileInfo& file, const QSizeF& maxSize, bool iconMode)
{
    const int margin = iconMode ? detail::documentIconMargin(maxSize) : 0;
    return detail::freshCacheEntry(file, pictureBox(maxSize, margin));
}

Thumbnail thumbnailOfOpenFile(const OpenFile& file, QIODevice* cacheEntry, const QSizeF& maxSize,
                              bool iconMode)
{
    if (!isThumbnailBox(maxSize))
        return {};
    const int margin = iconMode ? detail::documentIconMargin(maxSize) : 0;
    const QSizeF box = pictureBox(maxSize, margin);
    Thumbnail thumbnail;
    if (cacheEntry)
        thumbnail.image = detail::decodedCacheEntry(*cacheEntry, box);
    if (thumbnail.image.isNull())
        thumbnail = pictureOfFile(file, box);
    if (margin > 0 && !thumbnail.image.isNull())
        thumbnail.image = detail::drawDocumentIcon(thumbnail.image, margin);
    return thumbnail;
}

Thumbnail FileThumbnailer::thumbnailImageCreate(const QString& path, const QSizeF& maxSize,
                                                bool iconMode) const
{
    if (!isThumbnailBox(maxSize))
        return {};
    // Only regular files: a folder has no contents to show, and reading a FIFO or a
    // device could block or never end.
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    QFile contents(path);
    if (!contents.open(QIODevice::ReadOnly))
        return {};
    QFile cacheEntry(freshCachedThumbnail(info, maxSize, iconMode));
    const bool cached = !cacheEntry.fileName().isEmpty() && cacheEntry.open(QIODevice::ReadOnly);
    return thumbnailOfOpenFile({contents, info.fileName(), path}, cached ? &cacheEntry : nullptr,
                               maxSize, iconMode);
}

std::shared_ptr<const Thumbnailer> thumbnailer()
{
    QMutexLocker lock(&thumbnailerMutex());
    std::shared_ptr<const Thumbnailer>& installed = installedThumbnailer();
    if (!installed)
        installed = std::make_shared<FileThumbnailer>();
    return installed;
}

void setThumbnailer(std::shared_ptr<const Thumbnailer> replacement)
{
    QMutexLocker lock(&thumbnailerMutex());
    installedThumbnailer() = std::move(replacement);
}

} // namespace quicklook
