// The table of functions the document module (poppler and exiv2, loaded on first use)
// hands to the core, shared by both sides.
#pragma once

#include "platform/metadata/extractors/PdfDocument.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QIODevice;

namespace documents {

// The first page of a PDF drawn at a chosen pixel size.
struct RenderedPage
{
    QImage image;         // null when nothing was drawn
    bool damaged = false; // the file could not be read as a PDF; a locked one is not damaged
};

// Picks the pixel size for a page of the given size in points; an empty size draws nothing
// and counts as damaged.
using PagePixelSize = std::function<QSize(const QSizeF& points)>;

// Bumped whenever the table changes, so a stale module is refused.
inline constexpr int kDocumentFunctionsVersion = 2;

// Every reader takes a file already open for reading (the preview worker is handed
// descriptors, never paths); a PDF is read from the device as needed, a photo's keywords from
// its whole contents, mapped into memory by the caller.
struct DocumentFunctions
{
    int version = kDocumentFunctionsVersion;
    std::optional<extractors::PdfFacts> (*readPdfFacts)(QIODevice& file) = nullptr;
    QByteArray (*readPdfText)(QIODevice& file, qsizetype maxBytes) = nullptr;
    RenderedPage (*renderFirstPdfPage)(QIODevice& file, const PagePixelSize& pixelSize) = nullptr;
    QStringList (*photoKeywords)(const QByteArray& contents) = nullptr;
    void (*initializePhotoMetadata)() = nullptr;
};

// The module's one exported symbol: returns its table, which lives as long as the process.
inline constexpr char kDocumentFunctionsSymbol[] = "vantree_document_functions";
using DocumentFunctionsEntry = const DocumentFunctions* (*)();

} // namespace documents
