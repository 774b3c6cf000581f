// The metadata item of a file or folder: an MDItem over the item's lazily read attributes.
// Safe to read from several threads.
#pragma once

#include "platform/metadata/ItemAttributes.h"
#include "platform/metadata/MDItem.h"

#include <mutex>

class FileItem final : public MDItem
{
public:
    // Takes over attributes already read (those of a query's hit), ending their tie to
    // the folder listing they came from.
    explicit FileItem(ItemAttributes&& attributes);

    QVariant copyAttribute(const QString& name) const override;
    // The attribute by its identifier, as a query reads it.
    QVariant attributeValue(mdq::Attribute attribute) const;

private:
    mutable std::mutex m_mutex;
    mutable ItemAttributes m_attributes;
};
