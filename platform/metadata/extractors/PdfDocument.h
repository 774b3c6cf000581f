// What a PDF file tells the metadata layer: its page count, the size of its first page in
// points, its keywords and its text.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

namespace extractors {

struct PdfFacts
{
    qint64 pageCount = 0;
    QSizeF firstPageSize;
    QStringList keywords;
};

// None when the file is no PDF poppler can open (a locked one included).
std::optional<PdfFacts> readPdfFacts(const QString& path);

// The text of the pages in order, as UTF-8, stopping once maxBytes are gathered.
QByteArray readPdfText(const QString& path, qsizetype maxBytes);

} // namespace extractors
