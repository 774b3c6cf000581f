// Page count, first page size, keywords and text of a PDF, read with poppler.
#include "platform/documents/module/PdfReading.h"

#include <QRegularExpression>
#include <mutex>
#include <poppler-qt6.h>

namespace documents::module {

namespace {

void ignorePopplerMessage(const QString&, const QVariant&) {}

// A locked document gives nothing to read.
std::unique_ptr<Poppler::Document> openDocument(QIODevice& file)
{
    std::unique_ptr<Poppler::Document> document = loadPdf(file);
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

QStringList splitKeywords(const QString& keywords)
{
    QStringList result;
    for (const QString& keyword : keywords.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString trimmed = keyword.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

// Draws a one-point page once. Poppler makes its shared colour profile on the first page it
// draws, without a lock, so two first draws on two threads free it twice; drawn here, before
// any other use, it exists when threads share it.
void drawFirstPage()
{
    static const QByteArray kOnePointPage =
        QByteArrayLiteral("%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                          "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                          "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>endobj\n"
                          "trailer<</Root 1 0 R>>\n%%EOF\n");
    const std::unique_ptr<Poppler::Document> document =
        Poppler::Document::loadFromData(kOnePointPage);
    if (const std::unique_ptr<Poppler::Page> page = document ? document->page(0) : nullptr)
        page->renderToImage(72, 72);
}

} // namespace

// Poppler writes parse errors of damaged files to stderr unless told otherwise.
std::unique_ptr<Poppler::Document> loadPdf(QIODevice& file)
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        Poppler::setDebugErrorFunction(ignorePopplerMessage, {});
        drawFirstPage();
    });
    return Poppler::Document::load(&file);
}

std::optional<extractors::PdfFacts> readPdfFacts(QIODevice& file)
{
    const std::unique_ptr<Poppler::Document> document = openDocument(file);
    if (!document)
        return std::nullopt;
    extractors::PdfFacts facts;
    facts.pageCount = document->numPages();
    if (facts.pageCount > 0) {
        if (const std::unique_ptr<Poppler::Page> page = document->page(0))
            facts.firstPageSize = page->pageSizeF();
    }
    facts.keywords = splitKeywords(document->info(QStringLiteral("Keywords")));
    return facts;
}

QByteArray readPdfText(QIODevice& file, qsizetype maxBytes)
{
    const std::unique_ptr<Poppler::Document> document = openDocument(file);
    QByteArray text;
    if (!document)
        return text;
    for (int index = 0; index < document->numPages() && text.size() < maxBytes; ++index) {
        if (const std::unique_ptr<Poppler::Page> page = document->page(index)) {
            text += page->text(QRectF()).toUtf8();
            text += '\n';
        }
    }
    if (text.size() > maxBytes) {
        text.truncate(maxBytes);
        // Do not leave half a character at the cut.
        while (!text.isEmpty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.chop(1);
        if (!text.isEmpty() && static_cast<unsigned char>(text.back()) >= 0xC0)
            text.chop(1);
    }
    return text;
}

} // namespace documents::module
