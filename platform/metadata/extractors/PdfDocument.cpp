// The PDF readers, answered by the document module; nothing when it is missing.
#include "platform/metadata/extractors/PdfDocument.h"

#include "platform/documents/DocumentModule.h"
#include "platform/metadata/extractors/FileDecoder.h"
#include "platform/metadata/extractors/FileReading.h"

#include <QFile>

namespace extractors {

std::optional<PdfFacts> readPdfFacts(const QByteArray& nativePath)
{
    if (const std::shared_ptr<const FileDecoder> decoder = fileDecoder())
        return decoder->pdfFacts(nativePath);
    const FileDescriptor fd = openRegularFile(nativePath);
    QFile file;
    if (!fd.valid() || !file.open(fd.get(), QIODevice::ReadOnly))
        return std::nullopt;
    return readPdfFacts(file);
}

QByteArray readPdfText(const QByteArray& nativePath, qsizetype maxBytes)
{
    if (const std::shared_ptr<const FileDecoder> decoder = fileDecoder())
        return decoder->pdfText(nativePath, maxBytes);
    const FileDescriptor fd = openRegularFile(nativePath);
    QFile file;
    if (!fd.valid() || !file.open(fd.get(), QIODevice::ReadOnly))
        return QByteArray();
    return readPdfText(file, maxBytes);
}

std::optional<PdfFacts> readPdfFacts(QIODevice& file)
{
    const documents::DocumentFunctions* functions = documents::documentFunctions();
    return functions ? functions->readPdfFacts(file) : std::nullopt;
}

QByteArray readPdfText(QIODevice& file, qsizetype maxBytes)
{
    const documents::DocumentFunctions* functions = documents::documentFunctions();
    return functions ? functions->readPdfText(file, maxBytes) : QByteArray();
}

} // namespace extractors
