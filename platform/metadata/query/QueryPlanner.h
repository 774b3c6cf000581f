// Orders a query tree for evaluation: every node learns the dearest attribute it may read,
// and the operands of && and || are sorted cheapest first, so that names and types decide
// before headers are parsed or text is read.
#pragma once

#include "platform/metadata/query/QueryTree.h"

namespace mdq {

void planEvaluationOrder(QueryNode& node);

} // namespace mdq
