// What a query is evaluated on: the attributes of one item, read on demand.
#pragma once

#include "platform/metadata/query/AttributeCatalog.h"

#include <QVariant>
#include <string_view>

namespace mdq {

class AttributeSource
{
public:
    virtual ~AttributeSource() = default;

    // The attribute's value (QString, qint64, double, QDateTime or QStringList), or an
    // invalid QVariant when the item lacks it.
    virtual QVariant value(Attribute attribute) = 0;

    enum class TextLookup
    {
        Found,
        Missing,
        NotHeldAsText
    };

    // The text attribute as UTF-8, when the source holds it that way (Found; the view stays
    // valid until the source changes), Missing when the item lacks it, NotHeldAsText to
    // send the caller to value().
    virtual TextLookup utf8Text(Attribute attribute, std::string_view& text)
    {
        Q_UNUSED(attribute);
        Q_UNUSED(text);
        return TextLookup::NotHeldAsText;
    }
};

} // namespace mdq
