// The PDF readers, answered by the document module; nothing when it is missing.
#include "platform/metadata/extractors/PdfDocument.h"

#include "platform/documents/DocumentModule.h"

namespace extractors {

std::optional<PdfFacts> readPdfFacts(const QString& path)
{
    const documents::DocumentFunctions* functions = documents::documentFunctions();
    return functions ? functions->readPdfFacts(path) : std::nullopt;
}

QByteArray readPdfText(const QString& path, qsizetype maxBytes)
{
    const documents::DocumentFunctions* functions = documents::documentFunctions();
    return functions ? functions->readPdfText(path, maxBytes) : QByteArray();
}

} // namespace extractors
