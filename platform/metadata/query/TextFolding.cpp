#include "platform/metadata/query/TextFolding.h"

#include <utf8proc.h>

namespace mdq {

namespace {

constexpr utf8proc_int32_t kReplacementCharacter = 0xFFFD;

bool isAsciiWordCharacter(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

enum class CharacterClass
{
    Separator,
    Lower,
    Upper,
    OtherWord,
    Mark
};

CharacterClass classify(utf8proc_int32_t codePoint)
{
    if (codePoint < 0x80) {
        const auto c = static_cast<unsigned char>(codePoint);
        if (c >= 'a' && c <= 'z')
            return CharacterClass::Lower;
        if (c >= 'A' && c <= 'Z')
            return CharacterClass::Upper;
        return isAsciiWordCharacter(c) ? CharacterClass::OtherWord : CharacterClass::Separator;
    }
    switch (utf8proc_category(codePoint)) {
    case UTF8PROC_CATEGORY_LL:
        return CharacterClass::Lower;
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LT:
        return CharacterClass::Upper;
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return CharacterClass::OtherWord;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
        return CharacterClass::Mark;
    default:
        return CharacterClass::Separator;
    }
}

void appendCodePoint(utf8proc_int32_t codePoint, std::string& out)
{
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t length = utf8proc_encode_char(codePoint, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// Appends the folded form of one code point.
void appendFolded(utf8proc_int32_t codePoint, FoldOptions options, std::string& out)
{
    if (codePoint < 0x80) {
        auto c = static_cast<char>(codePoint);
        if (options.caseInsensitive && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        out.push_back(c);
        return;
    }
    int flags = UTF8PROC_DECOMPOSE;
    if (options.caseInsensitive)
        flags |= UTF8PROC_CASEFOLD;
    if (options.diacriticInsensitive)
        flags |= UTF8PROC_STRIPMARK;
    utf8proc_int32_t decomposed[32];
    int boundClass = UTF8PROC_BOUNDCLASS_START;
    const utf8proc_ssize_t count = utf8proc_decompose_char(
        codePoint, decomposed, 32, static_cast<utf8proc_option_t>(flags), &boundClass);
    if (count < 0 || count > 32) {
        appendCodePoint(codePoint, out);
        return;
    }
    for (utf8proc_ssize_t i = 0; i < count; ++i)
        appendCodePoint(decomposed[i], out);
}

// Decodes the code point at the offset (U+FFFD for an invalid byte) and answers its length.
size_t decodeAt(std::string_view utf8, size_t offset, utf8proc_int32_t& codePoint)
{
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()) + offset;
    if (bytes[0] < 0x80) {
        codePoint = bytes[0];
        return 1;
    }
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(utf8.size() - offset), &codePoint);
    if (length <= 0 || codePoint < 0) {
        codePoint = kReplacementCharacter;
        return 1;
    }
    return size_t(length);
}

// Calls visit(codePoint) for each code point of the text.
template <typename Visit> void forEachCodePoint(std::string_view utf8, Visit&& visit)
{
    for (size_t offset = 0; offset < utf8.size();) {
        utf8proc_int32_t codePoint = 0;
        offset += decodeAt(utf8, offset, codePoint);
        visit(codePoint);
    }
}

} // namespace

void foldText(std::string_view utf8, FoldOptions options, std::string& out)
{
    out.clear();
    out.reserve(utf8.size());
    size_t offset = 0;
    while (offset < utf8.size()) {
        // Runs of ASCII, the usual case, are copied and lowered in place.
        size_t end = offset;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80)
            ++end;
        if (end > offset) {
            const size_t start = out.size();
            out.append(utf8.substr(offset, end - offset));
            if (options.caseInsensitive) {
                for (size_t i = start; i < out.size(); ++i) {
                    if (out[i] >= 'A' && out[i] <= 'Z')
                        out[i] = char(out[i] - 'A' + 'a');
                }
            }
            offset = end;
            continue;
        }
        utf8proc_int32_t codePoint = 0;
        offset += decodeAt(utf8, offset, codePoint);
        appendFolded(codePoint, options, out);
    }
}

void foldTextWithWords(std::string_view utf8, FoldOptions options, std::string& out,
                       std::vector<std::uint8_t>& flags)
{
    out.clear();
    out.reserve(utf8.size());
    flags.assign(utf8.size() + 1, 0);
    CharacterClass previous = CharacterClass::Separator;
    forEachCodePoint(utf8, [&](utf8proc_int32_t codePoint) {
        const CharacterClass current = classify(codePoint);
        const size_t offset = out.size();
        appendFolded(codePoint, options, out);
        if (flags.size() < out.size() + 1)
            flags.resize(out.size() + 1, 0);
        // A mark belongs to the character before it and changes no boundary.
        if (current == CharacterClass::Mark)
            return;
        const bool wasWord = previous != CharacterClass::Separator;
        const bool isWord = current != CharacterClass::Separator;
        const bool caseTransition =
            previous == CharacterClass::Lower && current == CharacterClass::Upper;
        if (isWord && (!wasWord || caseTransition))
            flags[offset] |= WordStart;
        if (!(isWord && wasWord && !caseTransition))
            flags[offset] |= WordBoundary;
        previous = current;
    });
    flags.resize(out.size() + 1, 0);
    flags[out.size()] |= WordBoundary;
}

size_t nextCharacter(std::string_view folded, size_t offset)
{
    if (offset >= folded.size())
        return folded.size();
    utf8proc_int32_t codePoint = 0;
    offset += decodeAt(folded, offset, codePoint);
    while (offset < folded.size()) {
        const size_t length = decodeAt(folded, offset, codePoint);
        if (classify(codePoint) != CharacterClass::Mark)
            break;
        offset += length;
    }
    return offset;
}

} // namespace mdq
