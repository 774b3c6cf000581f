// The photo keyword reader, answered by the document module; no keywords when it is missing.
#include "platform/metadata/extractors/PhotoKeywords.h"

#include "platform/documents/DocumentModule.h"
#include "platform/metadata/extractors/FileDecoder.h"
#include "platform/metadata/extractors/FileReading.h"

#include <QFile>

namespace extractors {

void initializePhotoMetadata()
{
    if (const documents::DocumentFunctions* functions = documents::documentFunctions())
        functions->initializePhotoMetadata();
}

QStringList photoKeywords(const QByteArray& nativePath)
{
    if (const std::shared_ptr<const FileDecoder> decoder = fileDecoder())
        return decoder->photoKeywords(nativePath);
    const FileDescriptor fd = openRegularFile(nativePath);
    QFile file;
    if (!fd.valid() || !file.open(fd.get(), QIODevice::ReadOnly))
        return {};
    return photoKeywordsOfFile(file);
}

QStringList photoKeywordsOfFile(QFile& file)
{
    const documents::DocumentFunctions* functions = documents::documentFunctions();
    const qint64 size = file.size();
    if (!functions || size <= 0)
        return {};
    // Mapped rather than read: exiv2 looks at a few segments of what may be a large file.
    uchar* mapped = file.map(0, size);
    if (!mapped)
        return {};
    const QStringList keywords = functions->photoKeywords(
        QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)));
    file.unmap(mapped);
    return keywords;
}

} // namespace extractors
