#include "platform/metadata/query/AttributeCatalog.h"

#include "platform/metadata/MDAttributes.h"

#include <algorithm>
#include <iterator>

namespace mdq {

namespace {

struct AttributeRow
{
    const char* name;
    Attribute attribute;
    int cost;
};

// Costs: 0 from the path, 1 from the name (a mail message's header is read for its display
// name), 2 from the directory entry and the type table, 3 needs a status call, 4 an extended
// attribute, 5 an image header, 6 a parsed document or photo metadata, 7 the whole text.
constexpr AttributeRow kAttributes[] = {
    {md::kMDItemPath, Attribute::Path, 0},
    {md::kMDItemFSName, Attribute::FSName, 0},
    {md::kMDItemSupportFileType, Attribute::SupportFileType, 0},
    {md::kMDItemDisplayName, Attribute::DisplayName, 1},
    {md::kMDItemContentType, Attribute::ContentType, 2},
    {md::kMDItemContentTypeTree, Attribute::ContentTypeTree, 2},
    {md::kMDItemFSSize, Attribute::FSSize, 3},
    {md::kMDItemContentModificationDate, Attribute::ContentModificationDate, 3},
    // The file system's content change date: the same modification time.
    {md::kMDItemFSContentChangeDate, Attribute::ContentModificationDate, 3},
    {md::kMDItemOMUserTags, Attribute::OMUserTags, 4},
    {md::kMDItemPixelWidth, Attribute::PixelWidth, 5},
    {md::kMDItemPixelHeight, Attribute::PixelHeight, 5},
    {md::kMDItemPageWidth, Attribute::PageWidth, 6},
    {md::kMDItemPageHeight, Attribute::PageHeight, 6},
    {md::kMDItemNumberOfPages, Attribute::NumberOfPages, 6},
    {md::kMDItemKeywords, Attribute::Keywords, 6},
    {md::kMDItemTextContent, Attribute::TextContent, 7},
};

constexpr Attribute kAnyText[] = {Attribute::FSName, Attribute::DisplayName, Attribute::OMUserTags,
                                  Attribute::Keywords, Attribute::TextContent};

} // namespace

std::optional<Attribute> attributeNamed(QStringView name)
{
    for (const AttributeRow& row : kAttributes) {
        if (name == QLatin1String(row.name))
            return row.attribute;
    }
    return std::nullopt;
}

int readCost(Attribute attribute)
{
    const auto row = std::find_if(std::begin(kAttributes), std::end(kAttributes),
                                  [&](const AttributeRow& r) { return r.attribute == attribute; });
    return row->cost;
}

std::span<const Attribute> anyTextAttributes()
{
    return kAnyText;
}

int anyTextReadCost()
{
    int cost = 0;
    for (Attribute attribute : kAnyText)
        cost = std::max(cost, readCost(attribute));
    return cost;
}

} // namespace mdq
