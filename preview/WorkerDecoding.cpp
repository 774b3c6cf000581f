#include "preview/WorkerDecoding.h"

#include "platform/icons/Icons.h"
#include "platform/metadata/extractors/FileReading.h"
#include "platform/quicklook/DesktopThumbnail.h"
#include "preview/PreviewMessages.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace preview {

namespace {

// The bytes in a sealed memory file, read from its start; an invalid descriptor when it
// cannot be made.
extractors::FileDescriptor sealedMemoryFile(const QByteArray& bytes)
{
    extractors::FileDescriptor file(
        ::memfd_create("vantree-thumbnail", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    qsizetype written = 0;
    while (file.valid() && written < bytes.size()) {
        const ssize_t count =
            ::write(file.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (count <= 0)
            return extractors::FileDescriptor();
        written += count;
    }
    if (!file.valid() ||
        ::fcntl(file.get(), F_ADD_SEALS,
                F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        ::lseek(file.get(), 0, SEEK_SET) != 0)
        return extractors::FileDescriptor();
    return file;
}

} // namespace

quicklook::Thumbnail WorkerThumbnailer::thumbnailImageCreate(const QString& path,
                                                             const QSizeF& maxSize,
                                                             bool iconMode) const
{
    if (!quicklook::isThumbnailBox(maxSize))
        return {};
    const QFileInfo info(path);
    extractors::FileDescriptor file = extractors::openRegularFile(QFile::encodeName(path));
    if (!file.valid())
        return {};
    QString name = info.fileName();
    const QString cachePath = quicklook::freshCachedThumbnail(info, maxSize, iconMode);
    const extractors::FileDescriptor cacheEntry =
        cachePath.isEmpty() ? extractors::FileDescriptor()
                            : extractors::openRegularFile(QFile::encodeName(cachePath));
    if (!cacheEntry.valid()) {
        QFile contents;
        if (!contents.open(file.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return {};
        const QMimeType type = quicklook::typeOfOpenFile(contents, name);
        if (!quicklook::picturedByReaders(type) || quicklook::readerOpensByName(type)) {
            // The installed thumbnailers run from here, under bubblewrap, as the worker may
            // not start programs; the worker then reads the PNG they wrote. Videos go there
            // too: the video library opens files by name, which the worker may not.
            bool failed = false;
            const std::optional<QByteArray> png =
                quicklook::installedThumbnailPng(path, type, maxSize, failed);
            if (!png)
                return {QImage(), failed};
            file = sealedMemoryFile(*png);
            if (!file.valid())
                return {};
            name = QStringLiteral("thumbnail.png");
        }
    }
    Job job{JobKind::Thumbnail, {}, {file.get()}};
    if (cacheEntry.valid())
        job.descriptors.push_back(cacheEntry.get());
    job.payload = encodeThumbnailRequest({maxSize, iconMode, cacheEntry.valid(), name});
    const JobResult result = m_pool->run(job);
    switch (result.outcome) {
    case JobResult::Outcome::Answered:
        if (std::optional<quicklook::Thumbnail> thumbnail =
                decodeThumbnailReply(result.payload, maxSize))
            return *thumbnail;
        return {QImage(), true};
    case JobResult::Outcome::Failed:
        return {QImage(), true};
    case JobResult::Outcome::Unavailable:
        break;
    }
    return {};
}

std::optional<QByteArray> WorkerFileDecoder::runOnFile(const QByteArray& nativePath, JobKind kind,
                                                       const QByteArray& payload) const
{
    const extractors::FileDescriptor file = extractors::openRegularFile(nativePath);
    if (!file.valid())
        return std::nullopt;
    JobResult result = m_pool->run({kind, payload, {file.get()}});
    if (result.outcome != JobResult::Outcome::Answered)
        return std::nullopt;
    return std::move(result.payload);
}

std::optional<extractors::PdfFacts> WorkerFileDecoder::pdfFacts(const QByteArray& nativePath) const
{
    const std::optional<QByteArray> reply = runOnFile(nativePath, JobKind::PdfFacts);
    if (!reply)
        return std::nullopt;
    std::optional<extractors::PdfFacts> facts;
    return decodePdfFactsReply(*reply, facts) ? facts : std::nullopt;
}

QByteArray WorkerFileDecoder::pdfText(const QByteArray& nativePath, qsizetype maxBytes) const
{
    const std::optional<QByteArray> reply =
        runOnFile(nativePath, JobKind::PdfText, encodePdfTextRequest(maxBytes));
    if (!reply)
        return QByteArray();
    return decodePdfTextReply(*reply, maxBytes).value_or(QByteArray());
}

QStringList WorkerFileDecoder::photoKeywords(const QByteArray& nativePath) const
{
    const std::optional<QByteArray> reply = runOnFile(nativePath, JobKind::PhotoKeywords);
    if (!reply)
        return {};
    return decodeKeywordsReply(*reply).value_or(QStringList());
}

std::optional<QSize> WorkerFileDecoder::imagePixelSize(const QByteArray& nativePath) const
{
    const std::optional<QByteArray> reply = runOnFile(nativePath, JobKind::ImageSize);
    if (!reply)
        return std::nullopt;
    std::optional<QSize> size;
    return decodeImageSizeReply(*reply, size) ? size : std::nullopt;
}

std::shared_ptr<WorkerPool> installPreviewWorkers(int count)
{
    auto pool = std::make_shared<WorkerPool>(workerProgram(), count, jobTimeLimit());
    // Kept for the life of the process: run-queue threads may still be in a job when static
    // objects are destroyed, and the workers end by themselves when the agent's sockets close.
    new std::shared_ptr<WorkerPool>(pool);
    quicklook::setThumbnailer(std::make_shared<WorkerThumbnailer>(pool));
    icons::setThemeIconDrawer([pool](const QStringList& names, const QSize& size) {
        const JobResult result =
            pool->run({JobKind::ThemeIcon, encodeThemeIconRequest({names, size}), {}});
        std::optional<quicklook::Thumbnail> icon;
        if (result.outcome == JobResult::Outcome::Answered)
            icon = decodeThumbnailReply(result.payload, QSizeF(size));
        return icon ? icon->image : QImage();
    });
    extractors::setFileDecoder(std::make_shared<WorkerFileDecoder>(pool));
    return pool;
}

} // namespace preview
