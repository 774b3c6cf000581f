#include "platform/metadata/query/QueryPlanner.h"

#include <algorithm>

namespace mdq {

void planEvaluationOrder(QueryNode& node)
{
    if (node.kind == QueryNode::Kind::Compare) {
        switch (node.comparison.target) {
        case Comparison::Target::Attribute:
            node.cost = readCost(node.comparison.attribute);
            break;
        case Comparison::Target::AnyText:
            node.cost = anyTextReadCost();
            break;
        case Comparison::Target::UnknownAttribute:
            node.cost = 0;
            break;
        }
        return;
    }
    node.cost = 0;
    for (QueryNode& child : node.children) {
        planEvaluationOrder(child);
        node.cost = std::max(node.cost, child.cost);
    }
    std::stable_sort(node.children.begin(), node.children.end(),
                     [](const QueryNode& a, const QueryNode& b) { return a.cost < b.cost; });
}

bool excludesSystemFiles(const QueryNode& query)
{
    if (query.kind == QueryNode::Kind::And)
        return std::any_of(query.children.begin(), query.children.end(), excludesSystemFiles);
    if (query.kind != QueryNode::Kind::Compare)
        return false;
    const Comparison& comparison = query.comparison;
    return comparison.target == Comparison::Target::Attribute &&
           comparison.attribute == Attribute::SupportFileType &&
           comparison.op == CompareOp::NotEqual &&
           comparison.value.kind == QueryValue::Kind::Text &&
           !comparison.value.pattern.hasWildcard() &&
           comparison.value.pattern.text() == QLatin1String("MDSystemFile");
}

} // namespace mdq
