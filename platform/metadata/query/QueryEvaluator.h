// Decides whether one item satisfies a query tree. Operands run in the tree's order and
// stop as soon as the result is known; a missing attribute satisfies only "!="; a list
// attribute (content type tree, keywords, tags) satisfies a comparison (InRange included)
// when one of its elements does, and "!=" when none equals the value. An evaluator keeps scratch
// buffers, so use one per thread.
#pragma once

#include "platform/metadata/query/AttributeSource.h"
#include "platform/metadata/query/QueryTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mdq {

class QueryEvaluator
{
public:
    bool matches(const QueryNode& query, AttributeSource& item);

private:
    bool evaluate(const QueryNode& node, AttributeSource& item);
    bool compare(const Comparison& comparison, AttributeSource& item);
    // The comparison on one attribute, with "!=" read as "==" (the caller negates).
    bool holds(Attribute attribute, const Comparison& comparison, AttributeSource& item);
    // upper: the upper end of an InRange comparison.
    bool holdsForVariant(const QVariant& attributeValue, CompareOp op, const QueryValue& value,
                         const QueryValue* upper);
    bool textHolds(std::string_view utf8, CompareOp op, const TextPattern& pattern, bool cacheable);

    std::string m_folded;
    std::vector<std::uint8_t> m_flags;
    // The folded text content of the current item, kept while its comparisons run.
    struct FoldedContent
    {
        bool valid = false;
        FoldOptions options;
        bool withWords = false;
        std::string text;
        std::vector<std::uint8_t> flags;
    } m_content;
};

} // namespace mdq
