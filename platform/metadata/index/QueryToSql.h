// The part of a parsed query that the index can answer: a condition on its items table
// that every item matching the query satisfies (it may let through more; the query itself
// then decides on each candidate). Names become trigram lookups (or a plain search of the
// folded names for pieces shorter than three characters), word-based and leading texts of
// tags, keywords and text content become word-prefix lookups, and content types, sizes and
// dates become comparisons of their columns. Negations, inequalities and attributes the
// index does not hold add no condition.
#pragma once

#include "platform/metadata/query/QueryTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mdindex {

struct SqlCondition
{
    std::string sql;
    std::vector<std::variant<std::int64_t, double, std::string>> values;
};

// None when the query gives the index nothing to narrow the candidates by.
std::optional<SqlCondition> candidateCondition(const mdq::QueryNode& query);

} // namespace mdindex
