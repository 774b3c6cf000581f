// The keywords of a photo: its XMP dc:subject entries and IPTC Keywords, read with exiv2.
#pragma once

#include <QByteArray>
#include <QStringList>

class QFile;

namespace extractors {

// The keywords in file order, XMP first, each once; empty when the file has none or exiv2
// cannot read it. Through the installed FileDecoder when there is one.
QStringList photoKeywords(const QByteArray& nativePath);

// The same, read in this process from a file open for reading.
QStringList photoKeywordsOfFile(QFile& file);

// Prepares exiv2 for use from several threads; called before the first read, and harmless
// to call again.
void initializePhotoMetadata();

} // namespace extractors
