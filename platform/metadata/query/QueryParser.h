// Parses the metadata query language into a query tree:
//   expression := term ( "||" term )*
//   term       := factor ( "&&" factor )*
//   factor     := "!" factor | "(" expression ")" | comparison
//   comparison := target operator[modifiers] value
//               | "InRange" "(" target "," value "," value ")"
//   target     := ( attribute-name | "*" )[modifiers]
//   value      := quoted string [c][d][w] | number | $time value | bare word
// where [modifiers] are the letters c, d and w in brackets (==[cd], kMDItemAuthors[c]),
// joined with the string's own; strings hold the wildcards "*" and "?".
#pragma once

#include "platform/metadata/query/QueryTree.h"

#include <QStringView>
#include <optional>

namespace mdq {

// Longest query text (in UTF-16 code units) and most comparisons a query may hold. The work
// of a query grows with both, and the queries that searches and links build stay far below
// them.
inline constexpr qsizetype kMaximumQueryLength = 64 * 1024;
inline constexpr int kMaximumComparisons = 1000;

// The tree of the query, or none when the text does not parse or exceeds the limits above.
std::optional<QueryNode> parseQuery(QStringView text);

} // namespace mdq
