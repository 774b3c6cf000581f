#include "platform/metadata/index/IndexText.h"

#include "platform/metadata/query/TextFolding.h"

#include <cstdint>
#include <vector>

namespace mdindex {

namespace {

constexpr mdq::FoldOptions kIndexFolding{true, true};
// Longer words are stored by their first bytes only.
constexpr size_t kTokenLimit = 64;

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The run of the folded text from a word start to the next separator, cut at the limit on a
// character boundary.
std::string_view runAt(std::string_view folded, const std::vector<std::uint8_t>& flags,
                       size_t start)
{
    size_t end = start + 1;
    // A boundary that is no word start lies on a separator; one that is lies inside a run
    // (a change from lower to upper case).
    while (end < folded.size() &&
           !((flags[end] & mdq::WordBoundary) && !(flags[end] & mdq::WordStart)))
        ++end;
    if (end - start > kTokenLimit) {
        end = start + kTokenLimit;
        while (end > start && isContinuationByte(folded[end]))
            --end;
    }
    return folded.substr(start, end - start);
}

} // namespace

std::string foldedForIndex(std::string_view utf8)
{
    std::string folded;
    mdq::foldText(utf8, kIndexFolding, folded);
    return folded;
}

void collectWordTokens(std::string_view utf8, std::unordered_set<std::string>& tokens)
{
    std::string folded;
    std::vector<std::uint8_t> flags;
    mdq::foldTextWithWords(utf8, kIndexFolding, folded, flags);
    for (size_t offset = 0; offset < folded.size(); ++offset) {
        if (flags[offset] & mdq::WordStart)
            tokens.emplace(runAt(folded, flags, offset));
    }
}

std::string leadingToken(std::string_view utf8)
{
    std::string folded;
    std::vector<std::uint8_t> flags;
    mdq::foldTextWithWords(utf8, kIndexFolding, folded, flags);
    if (folded.empty() || !(flags[0] & mdq::WordStart))
        return {};
    return std::string(runAt(folded, flags, 0));
}

size_t characterCount(std::string_view utf8)
{
    size_t count = 0;
    for (const char c : utf8)
        count += isContinuationByte(c) ? 0 : 1;
    return count;
}

} // namespace mdindex
