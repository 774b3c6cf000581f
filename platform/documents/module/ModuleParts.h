// The functions inside the document module that fill its table.
#pragma once

#include "platform/documents/DocumentFunctions.h"

#include <memory>

namespace Poppler {
class Document;
}

namespace documents::module {

// Opens a PDF with poppler's parse-error messages silenced (once per process); null when
// poppler cannot open it.
std::unique_ptr<Poppler::Document> loadPdf(const QString& path);

std::optional<extractors::PdfFacts> readPdfFacts(const QString& path);
QByteArray readPdfText(const QString& path, qsizetype maxBytes);
RenderedPage renderFirstPdfPage(const QString& path, const PagePixelSize& pixelSize);
QStringList photoKeywords(const QByteArray& nativePath);
void initializePhotoMetadata();

} // namespace documents::module
