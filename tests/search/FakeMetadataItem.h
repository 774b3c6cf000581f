// A metadata item with attributes chosen by the test.
#pragma once

#include "platform/metadata/MDItem.h"

#include <QVariantMap>

class FakeMetadataItem : public MDItem
{
public:
    explicit FakeMetadataItem(QVariantMap attributes)
        : MDItem(QStringLiteral("/fake")), m_attributes(std::move(attributes))
    {}

    QVariant copyAttribute(const QString& name) const override { return m_attributes.value(name); }

private:
    QVariantMap m_attributes;
};
