// Page count, first page size, keywords and text of a PDF, read with poppler.
#pragma once

#include "platform/documents/DocumentFunctions.h"

#include <memory>

namespace Poppler {
class Document;
}

namespace documents::module {

// Opens a PDF read from the device with poppler's parse-error messages silenced (once per
// process); null when poppler cannot open it. The device must outlive the document.
std::unique_ptr<Poppler::Document> loadPdf(QIODevice& file);

std::optional<extractors::PdfFacts> readPdfFacts(QIODevice& file);
QByteArray readPdfText(QIODevice& file, qsizetype maxBytes);

} // namespace documents::module
