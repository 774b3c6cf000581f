// The keywords of a photo, read with exiv2.
#pragma once

#include "platform/documents/DocumentFunctions.h"

namespace documents::module {

QStringList photoKeywords(const QByteArray& contents);
void initializePhotoMetadata();

} // namespace documents::module
