#include "platform/metadata/FileItem.h"

FileItem::FileItem(ItemAttributes&& attributes)
    : MDItem(attributes.path()), m_attributes(std::move(attributes))
{
    m_attributes.detachFromListing();
}

QVariant FileItem::copyAttribute(const QString& name) const
{
    const std::optional<mdq::Attribute> attribute = mdq::attributeNamed(name);
    if (!attribute)
        return {};
    return attributeValue(*attribute);
}

QVariant FileItem::attributeValue(mdq::Attribute attribute) const
{
    std::lock_guard lock(m_mutex);
    return m_attributes.value(attribute);
}

std::shared_ptr<MDItem> MDItem::create(const QString& path)
{
    ItemAttributes attributes;
    if (!attributes.resetForPath(path))
        return nullptr;
    return std::make_shared<FileItem>(std::move(attributes));
}
