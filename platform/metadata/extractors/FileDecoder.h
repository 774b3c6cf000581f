// Where the extractors that decode file contents with large parsers run: PDF facts and
// text, photo keywords and image sizes. In this process unless a decoder is installed; the
// agent installs one that hands each file to its preview workers, so that no untrusted
// file reaches those parsers inside the agent.
#pragma once

#include "platform/metadata/extractors/PdfDocument.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>

namespace extractors {

// A place the decoding extractors run. Implementations are safe to call from several
// threads at once; each opens the file the native path names as a regular file.
class FileDecoder
{
public:
    virtual ~FileDecoder() = default;

    virtual std::optional<PdfFacts> pdfFacts(const QByteArray& nativePath) const = 0;
    virtual QByteArray pdfText(const QByteArray& nativePath, qsizetype maxBytes) const = 0;
    virtual QStringList photoKeywords(const QByteArray& nativePath) const = 0;
    virtual std::optional<QSize> imagePixelSize(const QByteArray& nativePath) const = 0;
};

// The decoder in use; null when the extractors run in this process.
std::shared_ptr<const FileDecoder> fileDecoder();

// Installs a decoder; nullptr brings the extractors back into this process.
void setFileDecoder(std::shared_ptr<const FileDecoder> decoder);

} // namespace extractors
