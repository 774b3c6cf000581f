// The keywords of a photo: its XMP dc:subject entries and IPTC Keywords, read with exiv2.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace extractors {

// The keywords in file order, XMP first, each once; empty when the file has none or exiv2
// cannot read it.
QStringList photoKeywords(const QByteArray& nativePath);

// Prepares exiv2 for use from several threads; called before the first read, and harmless
// to call again.
void initializePhotoMetadata();

} // namespace extractors
