// A parsed metadata query: a tree of &&, || and ! over comparisons of one attribute (or of
// any text attribute, for "*") with a value.
#pragma once

#include "platform/metadata/query/AttributeCatalog.h"
#include "platform/metadata/query/QueryTokenizer.h"
#include "platform/metadata/query/TextPattern.h"

#include <QDateTime>
#include <vector>

namespace mdq {

// The right-hand side of a comparison.
struct QueryValue
{
    enum class Kind
    {
        Text,
        Number,
        Date
    };

    Kind kind = Kind::Text;
    TextPattern pattern;
    double number = 0;
    QDateTime date;
};

struct Comparison
{
    enum class Target
    {
        Attribute,
        AnyText,
        UnknownAttribute
    };

    Target target = Target::UnknownAttribute;
    Attribute attribute = Attribute::Path;
    CompareOp op = CompareOp::Equal;
    QueryValue value;
    // InRange: the upper end (value is the lower one).
    QueryValue upper;
};

struct QueryNode
{
    enum class Kind
    {
        And,
        Or,
        Not,
        Compare
    };

    Kind kind = Kind::Compare;
    // And, Or: two or more; Not: one.
    std::vector<QueryNode> children;
    Comparison comparison;
    // The dearest attribute the node may read (see readCost).
    int cost = 0;
};

} // namespace mdq
