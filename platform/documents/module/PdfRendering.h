// The first page of a PDF drawn with poppler, for the thumbnailer.
#pragma once

#include "platform/documents/DocumentFunctions.h"

namespace documents::module {

RenderedPage renderFirstPdfPage(QIODevice& file, const PagePixelSize& pixelSize);

} // namespace documents::module
