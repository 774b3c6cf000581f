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

// The tree of the query, or none when the text does not parse.
std::optional<QueryNode> parseQuery(QStringView text);

} // namespace mdq
