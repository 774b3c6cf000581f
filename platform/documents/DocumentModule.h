// Finds and loads the document module on first use.
#pragma once

#include "platform/documents/DocumentFunctions.h"

namespace documents {

// The module's functions, loaded once from any thread; null when the module is missing or
// stale (logged once), and the callers then answer "no data".
const DocumentFunctions* documentFunctions();

} // namespace documents
