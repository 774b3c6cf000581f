// Orders a query tree for evaluation: every node learns the dearest attribute it may read,
// and the operands of && and || are sorted cheapest first, so that names and types decide
// before headers are parsed or text is read.
#pragma once

#include "platform/metadata/query/QueryTree.h"

namespace mdq {

void planEvaluationOrder(QueryNode& node);

// True when no system file can satisfy the query: it requires
// kMDItemSupportFileType != MDSystemFile at its top level. A scan may then leave the
// operating system's trees out altogether.
bool excludesSystemFiles(const QueryNode& query);

} // namespace mdq
