// A metadata item: the attributes of one file or folder, read on demand from small
// extractors (file system, type table, image headers, PDF, photo keywords, tags, mail
// subjects, text content). Stands in for the platform's metadata items.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class MDItem
{
public:
    // An item for the path, or null when nothing exists there.
    static std::shared_ptr<MDItem> create(const QString& path);

    virtual ~MDItem() = default;

    QString path() const { return m_path; }

    // The attribute's value, or an invalid QVariant when the item lacks it. Texts are
    // QString, counts and sizes qint64, dimensions double, dates QDateTime, lists
    // QStringList.
    virtual QVariant copyAttribute(const QString& name) const = 0;

protected:
    explicit MDItem(QString path) : m_path(std::move(path)) {}

private:
    QString m_path;
};
