// A string value of the query language as a pattern: literal pieces separated by the
// wildcards "*" (any run of characters) and "?" (one character), compared under the c
// (case-insensitive), d (diacritic-insensitive) and w (word-based) modifiers. The pieces
// are folded once, when the pattern is made.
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

    bool any() const { return fold.caseInsensitive || fold.diacriticInsensitive || wordBased; }
    // The modifiers of both.
    PatternModifiers joined(const PatternModifiers& other) const
    {
        return {{fold.caseInsensitive || other.fold.caseInsensitive,
                 fold.diacriticInsensitive || other.fold.diacriticInsensitive},
                wordBased || other.wordBased};
    }
};

class TextPattern
{
public:
    TextPattern() = default;
    // pieces: the literal texts between the wildcards (n wildcards give n + 1 pieces, an
    // empty piece where two wildcards meet or one opens or closes the value); wildcards:
    // the n wildcards in order, each '*' or '?'.
    TextPattern(const QStringList& pieces, const QString& wildcards, PatternModifiers modifiers);

    const PatternModifiers& modifiers() const { return m_modifiers; }
    bool hasWildcard() const { return m_literals.size() > 1; }
    // The value as written, its wildcards as "*" and "?".
    QString text() const { return m_text; }
    // The literal texts between the wildcards, unfolded; the first is the text before any
    // wildcard ("" when the value begins with one).
    const QStringList& literals() const { return m_literals; }

    // True when the folded text matches: the whole text, or with the w modifier a part of
    // it that begins at the start of a word and ends at a word boundary. wordFlags holds
    // the WordFlag bits of the folded text (needed only with the w modifier).
    bool matches(std::string_view folded, const std::vector<std::uint8_t>& wordFlags) const;

    // The folded value with its wildcards as literal characters, for ordering comparisons.
    const std::string& foldedLiteral() const { return m_literal; }

    // For a plain ASCII value without wildcards or modifiers (a type identifier, say), the
    // one text it matches, so it can be compared without folding.
    const std::optional<QString>& exactText() const { return m_exactText; }

private:
    // The stretch of the pattern between two "*": folded literals, one "?" between each two.
    struct Segment
    {
        std::vector<std::string> literals;

        bool plain() const { return literals.size() == 1; }
        bool empty() const { return plain() && literals.front().empty(); }
        // The end of the segment matched at the offset of the text, if it matches there.
        std::optional<size_t> endAt(std::string_view text, size_t offset) const;
    };
    struct Hit
    {
        size_t start;
        size_t end;
    };
    // The segment's leftmost match at or after the offset.
    static std::optional<Hit> find(const Segment& segment, std::string_view text, size_t from);

    bool matchWithin(std::string_view text, const std::vector<std::uint8_t>* wordFlags) const;

    std::vector<Segment> m_segments;
    std::string m_literal;
    QString m_text;
    QStringList m_literals;
    std::optional<QString> m_exactText;
    PatternModifiers m_modifiers;
};

} // namespace mdq
