// The document module's one exported symbol, looked up by name when the core loads it.
#pragma once

#include "platform/documents/DocumentFunctions.h"

// The module's table of functions, of version kDocumentFunctionsVersion.
extern "C" __attribute__((visibility("default"))) const documents::DocumentFunctions*
vantree_document_functions();
