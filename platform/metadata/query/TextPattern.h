// A string value of the query language as a pattern: literal pieces separated by "*"
// wildcards, compared under the c (case-insensitive), d (diacritic-insensitive) and w
// (word-based) modifiers. The pieces are folded once, when the pattern is made.
#pragma once

#include "platform/metadata/query/TextFolding.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mdq {

struct PatternModifiers
{
    FoldOptions fold;
    bool wordBased = false;
};

class TextPattern
{
public:
    TextPattern() = default;
    // pieces: the literal texts between the wildcards (n wildcards give n + 1 pieces, an
    // empty piece where two wildcards meet or one opens or closes the value).
    TextPattern(const QStringList& pieces, PatternModifiers modifiers);

    const PatternModifiers& modifiers() const { return m_modifiers; }
    bool hasWildcard() const { return m_pieces.size() > 1; }
    // The value as written, wildcards as "*".
    QString text() const { return m_text; }

    // True when the folded text matches: the whole text, or with the w modifier a part of
    // it that begins at the start of a word and ends at a word boundary. wordFlags holds
    // the WordFlag bits of the folded text (needed only with the w modifier).
    bool matches(std::string_view folded, const std::vector<std::uint8_t>& wordFlags) const;

    // The folded value with its wildcards as literal asterisks, for ordering comparisons.
    const std::string& foldedLiteral() const { return m_literal; }

    // For a plain ASCII value without wildcards or modifiers (a type identifier, say), the
    // one text it matches, so it can be compared without folding.
    const std::optional<QString>& exactText() const { return m_exactText; }

private:
    bool matchWithin(std::string_view text, const std::vector<std::uint8_t>* wordFlags) const;

    std::vector<std::string> m_pieces;
    std::string m_literal;
    QString m_text;
    std::optional<QString> m_exactText;
    PatternModifiers m_modifiers;
};

} // namespace mdq
