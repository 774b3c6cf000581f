// Folding of text for comparisons in the query language: canonical decomposition, and on
// request case folding and removal of diacritic marks, so that "Résumé", "resume" and a
// decomposed "résumé" compare as the query's modifiers ask. Works on UTF-8; invalid
// sequences fold to U+FFFD. Optionally records where words start and end, for word-based
// comparison.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mdq {

struct FoldOptions
{
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;

    bool operator==(const FoldOptions&) const = default;
};

// Flags of a byte offset in folded text (offsets 0 to size inclusive).
enum WordFlag : std::uint8_t
{
    // A word begins here: a letter or digit after a non-word character, or an upper-case
    // letter right after a lower-case one.
    WordStart = 1,
    // A word may end here: the offset does not lie inside a word.
    WordBoundary = 2,
};

// Replaces out with the folded form of the UTF-8 text.
void foldText(std::string_view utf8, FoldOptions options, std::string& out);

// As foldText, and fills flags with the WordFlag bits of every offset of out (size + 1).
void foldTextWithWords(std::string_view utf8, FoldOptions options, std::string& out,
                       std::vector<std::uint8_t>& flags);

// The offset after the character that begins at the offset of folded text: one code point
// and the combining marks that follow it (decomposed text keeps an accent apart from its
// letter). The text's size when the offset is at or past its end.
size_t nextCharacter(std::string_view folded, size_t offset);

} // namespace mdq
