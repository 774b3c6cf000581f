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

TextPattern::TextPattern(const QStringList& pieces, PatternModifiers modifiers)
    : m_text(pieces.join(QLatin1Char('*'))), m_modifiers(modifiers)
{
    std::string folded;
    for (const QString& piece : pieces) {
        const QByteArray utf8 = piece.toUtf8();
        foldText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                 modifiers.fold, folded);
        if (!m_pieces.empty())
            m_literal.push_back('*');
        m_literal += folded;
        m_pieces.push_back(folded);
    }
    if (m_pieces.empty())
        m_pieces.emplace_back();
    const bool plain = !modifiers.fold.caseInsensitive && !modifiers.fold.diacriticInsensitive &&
                       !modifiers.wordBased && pieces.size() == 1;
    const bool ascii = std::all_of(m_literal.begin(), m_literal.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain && ascii)
        m_exactText = pieces.front();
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
    const std::string& first = m_pieces.front();
    const std::string& last = m_pieces.back();
    size_t position = 0;

    if (m_pieces.size() == 1) {
        if (!words || first.empty())
            return text == first;
        for (size_t hit = findFrom(text, position, first); hit != kNotFound;
             hit = findFrom(text, hit + 1, first)) {
            if (isWordStart(hit) && isBoundary(hit + first.size()))
                return true;
        }
        return false;
    }

    // The first piece: at the start of the text, or with w at the first word start where it
    // occurs. Later pieces take their leftmost places: any later place leaves the rest of
    // the pattern fewer chances, so the first fit decides.
    if (!words) {
        if (text.substr(position, first.size()) != first)
            return false;
        position += first.size();
    } else if (!first.empty()) {
        size_t hit = findFrom(text, position, first);
        while (hit != kNotFound && !isWordStart(hit))
            hit = findFrom(text, hit + 1, first);
        if (hit == kNotFound)
            return false;
        position = hit + first.size();
    }
    for (size_t i = 1; i + 1 < m_pieces.size(); ++i) {
        const size_t hit = findFrom(text, position, m_pieces[i]);
        if (hit == kNotFound)
            return false;
        position = hit + m_pieces[i].size();
    }
    if (!words)
        return text.size() >= position + last.size() && text.ends_with(last);
    if (last.empty())
        return true;
    for (size_t hit = findFrom(text, position, last); hit != kNotFound;
         hit = findFrom(text, hit + 1, last)) {
        if (isBoundary(hit + last.size()))
            return true;
    }
    return false;
}

} // namespace mdq
