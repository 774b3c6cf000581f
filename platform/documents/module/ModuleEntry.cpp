// The document module's one exported symbol.
#include "platform/documents/module/ModuleParts.h"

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
