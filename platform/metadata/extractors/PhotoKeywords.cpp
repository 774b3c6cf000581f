// The photo keyword reader, answered by the document module; no keywords when it is missing.
#include "platform/metadata/extractors/PhotoKeywords.h"

#include "platform/documents/DocumentModule.h"

namespace extractors {

void initializePhotoMetadata()
{
    if (const documents::DocumentFunctions* functions = documents::documentFunctions())
        functions->initializePhotoMetadata();
}

QStringList photoKeywords(const QByteArray& nativePath)
{
    const documents::DocumentFunctions* functions = documents::documentFunctions();
    return functions ? functions->photoKeywords(nativePath) : QStringList();
}

} // namespace extractors
