// The attributes the metadata layer knows, by name, with the relative cost of reading each
// one, so that a query can test cheap attributes before costly ones.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace mdq {

enum class Attribute
{
    Path,
    FSName,
    DisplayName,
    FSSize,
    ContentModificationDate,
    ContentType,
    ContentTypeTree,
    PixelWidth,
    PixelHeight,
    PageWidth,
    PageHeight,
    NumberOfPages,
    Keywords,
    OMUserTags,
    TextContent,
    SupportFileType,
};
inline constexpr int kAttributeCount = static_cast<int>(Attribute::SupportFileType) + 1;

// The attribute with this name (kMDItemFSName, ...), or none for a name the layer does not
// know (such an attribute is simply missing on every item).
std::optional<Attribute> attributeNamed(QStringView name);

// What reading the attribute costs, from 0 (the path alone) upwards: the directory entry,
// a status call, an extended attribute, a file header, a parsed document, the whole text.
int readCost(Attribute attribute);

// The text attributes that "*" as an attribute name stands for, cheapest first.
std::span<const Attribute> anyTextAttributes();

// The cost of reading every attribute "*" stands for.
int anyTextReadCost();

} // namespace mdq
