// The document module's one exported symbol.
#include "platform/documents/module/ModuleEntry.h"

#include "platform/documents/module/PdfReading.h"
#include "platform/documents/module/PdfRendering.h"
#include "platform/documents/module/PhotoKeywordReading.h"

extern "C" __attribute__((visibility("default"))) const documents::DocumentFunctions*
vantree_document_functions()
{
    static const documents::DocumentFunctions functions = {
        documents::kDocumentFunctionsVersion, documents::module::readPdfFacts,
        documents::module::readPdfText,       documents::module::renderFirstPdfPage,
        documents::module::photoKeywords,     documents::module::initializePhotoMetadata,
    };
    return &functions;
}
