// What a PDF file tells the metadata layer: its page count, the size of its first page in
// points, its keywords and its text.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;

namespace extractors {

struct PdfFacts
{
    qint64 pageCount = 0;
    QSizeF firstPageSize;
    QStringList keywords;
};

// None when the file is no PDF poppler can open (a locked one included). Through the
// installed FileDecoder when there is one.
std::optional<PdfFacts> readPdfFacts(const QByteArray& nativePath);

// The text of the pages in order, as UTF-8, stopping once maxBytes are gathered. Through the
// installed FileDecoder when there is one.
QByteArray readPdfText(const QByteArray& nativePath, qsizetype maxBytes);

// The same, read in this process from a file open for reading.
std::optional<PdfFacts> readPdfFacts(QIODevice& file);
QByteArray readPdfText(QIODevice& file, qsizetype maxBytes);

} // namespace extractors
