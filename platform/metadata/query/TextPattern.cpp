#include "platform/metadata/query/TextPattern.h"

#include <algorithm>
#include <cstring>

namespace mdq {

namespace {

constexpr size_t kNotFound = std::string_view::npos;

// The first offset at or after from where needle occurs in text.
size_t findFrom(std::string_view text, size_t from, std::string_view needle)
{
    if (from > text.size())
        return kNotFound;
    if (needle.empty())
        return from;
    const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : kNotFound;
}

} // namespace

TextPattern::TextPattern(const QStringList& pieces, const QString& wildcards,
                         PatternModifiers modifiers)
    : m_literals(pieces.isEmpty() ? QStringList{QString()} : pieces), m_modifiers(modifiers)
{
    m_segments.emplace_back();
    std::string folded;
    for (qsizetype i = 0; i < m_literals.size(); ++i) {
        if (i > 0) {
            const char wildcard =
                i - 1 < wildcards.size() && wildcards[i - 1] == QLatin1Char('?') ? '?' : '*';
            m_text += QLatin1Char(wildcard);
            m_literal.push_back(wildcard);
            if (wildcard == '*')
                m_segments.emplace_back();
        }
        m_text += m_literals[i];
        const QByteArray utf8 = m_literals[i].toUtf8();
        foldText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                 modifiers.fold, folded);
        m_literal += folded;
        m_segments.back().literals.push_back(folded);
    }
    const bool plain = !modifiers.fold.caseInsensitive && !modifiers.fold.diacriticInsensitive &&
                       !modifiers.wordBased && m_literals.size() == 1;
    const bool ascii = std::all_of(m_literal.begin(), m_literal.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain && ascii)
        m_exactText = m_literals.front();
}

std::optional<size_t> TextPattern::Segment::endAt(std::string_view text, size_t offset) const
{
    for (size_t i = 0; i < literals.size(); ++i) {
        if (i > 0) {
            if (offset >= text.size())
                return std::nullopt;
            offset = nextCharacter(text, offset);
        }
        if (text.substr(offset, literals[i].size()) != literals[i])
            return std::nullopt;
        offset += literals[i].size();
    }
    return offset;
}

std::optional<TextPattern::Hit> TextPattern::find(const Segment& segment, std::string_view text,
                                                  size_t from)
{
    const std::string& first = segment.literals.front();
    if (!first.empty() || segment.plain()) {
        for (size_t hit = findFrom(text, from, first); hit != kNotFound;
             hit = findFrom(text, hit + 1, first)) {
            if (const std::optional<size_t> end = segment.endAt(text, hit))
                return Hit{hit, *end};
        }
        return std::nullopt;
    }
    // The segment begins with "?": it can start at any character.
    for (size_t start = from; start < text.size(); start = nextCharacter(text, start)) {
        if (const std::optional<size_t> end = segment.endAt(text, start))
            return Hit{start, *end};
    }
    return std::nullopt;
}

bool TextPattern::matches(std::string_view folded, const std::vector<std::uint8_t>& wordFlags) const
{
    return matchWithin(folded, m_modifiers.wordBased ? &wordFlags : nullptr);
}

bool TextPattern::matchWithin(std::string_view text,
                              const std::vector<std::uint8_t>* wordFlags) const
{
    // Word-based comparison needs a flag for every offset; without them it matches the
    // whole text.
    const bool words = wordFlags && wordFlags->size() == text.size() + 1;
    auto isWordStart = [&](size_t offset) {
        return offset == 0 || ((*wordFlags)[offset] & WordStart);
    };
    auto isBoundary = [&](size_t offset) {
        return offset == text.size() || ((*wordFlags)[offset] & WordBoundary);
    };
    // The first hit of the segment from the offset on whose end satisfies the test.
    auto findEnding = [&](const Segment& segment, size_t from, auto&& endOk) {
        std::optional<Hit> hit = find(segment, text, from);
        while (hit && !endOk(hit->end))
            hit = find(segment, text, hit->start + 1);
        return hit;
    };
    const Segment& first = m_segments.front();
    const Segment& last = m_segments.back();

    if (m_segments.size() == 1) {
        if (!words || first.empty())
            return first.endAt(text, 0) == text.size();
        for (std::optional<Hit> hit = find(first, text, 0); hit;
             hit = find(first, text, hit->start + 1)) {
            if (isWordStart(hit->start) && isBoundary(hit->end))
                return true;
        }
        return false;
    }

    // The first segment: at the start of the text, or with w at the first word start where
    // it occurs. Later segments take their leftmost places: any later place ends no sooner
    // and leaves the rest of the pattern fewer chances, so the first fit decides.
    size_t position = 0;
    if (!words) {
        const std::optional<size_t> end = first.endAt(text, 0);
        if (!end)
            return false;
        position = *end;
    } else if (!first.empty()) {
        std::optional<Hit> hit = find(first, text, 0);
        while (hit && !isWordStart(hit->start))
            hit = find(first, text, hit->start + 1);
        if (!hit)
            return false;
        position = hit->end;
    }
    for (size_t i = 1; i + 1 < m_segments.size(); ++i) {
        const std::optional<Hit> hit = find(m_segments[i], text, position);
        if (!hit)
            return false;
        position = hit->end;
    }
    if (!words) {
        if (last.plain()) {
            const std::string& literal = last.literals.front();
            return text.size() >= position + literal.size() && text.ends_with(literal);
        }
        return findEnding(last, position, [&](size_t end) { return end == text.size(); })
            .has_value();
    }
    if (last.empty())
        return true;
    return findEnding(last, position, isBoundary).has_value();
}

} // namespace mdq
