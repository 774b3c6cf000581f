// The agent's thumbnailer and file decoder that hand every file to the preview workers:
// the agent opens the file (and a fresh cache entry of its thumbnail) and lends the worker
// the descriptors; a job the worker fails is a file that cannot be read.
#pragma once

#include "platform/metadata/extractors/FileDecoder.h"
#include "platform/quicklook/QuickLook.h"
#include "preview/PreviewPool.h"

#include <memory>

namespace preview {

class WorkerThumbnailer final : public quicklook::Thumbnailer
{
public:
    explicit WorkerThumbnailer(std::shared_ptr<WorkerPool> pool) : m_pool(std::move(pool)) {}

    quicklook::Thumbnail thumbnailImageCreate(const QString& path, const QSizeF& maxSize,
                                              bool iconMode) const override;

private:
    std::shared_ptr<WorkerPool> m_pool;
};

class WorkerFileDecoder final : public extractors::FileDecoder
{
public:
    explicit WorkerFileDecoder(std::shared_ptr<WorkerPool> pool) : m_pool(std::move(pool)) {}

    std::optional<extractors::PdfFacts> pdfFacts(const QByteArray& nativePath) const override;
    QByteArray pdfText(const QByteArray& nativePath, qsizetype maxBytes) const override;
    QStringList photoKeywords(const QByteArray& nativePath) const override;
    std::optional<QSize> imagePixelSize(const QByteArray& nativePath) const override;

private:
    // The reply to a job on the file, or none when the file cannot be opened as a regular
    // file or the worker failed it.
    std::optional<QByteArray> runOnFile(const QByteArray& nativePath, JobKind kind,
                                        const QByteArray& payload = {}) const;

    std::shared_ptr<WorkerPool> m_pool;
};

// Puts a pool of workers (as many as given, started on first use) behind the thumbnailer
// and the decoding extractors of this process; returns the pool.
std::shared_ptr<WorkerPool> installPreviewWorkers(int count);

} // namespace preview
