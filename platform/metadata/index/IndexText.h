// How the index stores text so that its lookups find every item a query can match: names
// case-folded and without diacritic marks (the same folding the query language uses), and
// words of tags, keywords and text content as one token for every place a word may start,
// running to the next separator (so "fooBar" gives "foobar" and "bar", since a word-based
// comparison may start at either). Tokens are cut at a byte limit; a lookup cuts its word the
// same way, so a prefix test still finds it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace mdindex {

// The text folded case- and diacritic-insensitively.
std::string foldedForIndex(std::string_view utf8);

// Adds the tokens of the text to the set.
void collectWordTokens(std::string_view utf8, std::unordered_set<std::string>& tokens);

// The token a stored text must begin with when it begins with this text: its folded first
// run of letters and digits, cut as tokens are. Empty when the text does not begin with a
// letter or digit.
std::string leadingToken(std::string_view utf8);

// The number of characters (code points) of UTF-8 text.
size_t characterCount(std::string_view utf8);

} // namespace mdindex
