// Parses the metadata query language into a query tree:
//   expression := term ( "||" term )*
//   term       := factor ( "&&" factor )*
//   factor     := "!" factor | "(" expression ")" | comparison
//   comparison := ( attribute-name | "*" ) operator value
//   value      := quoted string [c][d][w] | number | $time value | bare word
#pragma once

#include "platform/metadata/query/QueryTree.h"

#include <QStringView>
#include <optional>

namespace mdq {

// The tree of the query, or none when the text does not parse.
std::optional<QueryNode> parseQuery(QStringView text);

} // namespace mdq
