// A metadata query in the query language of the platform's metadata service, shaped as the
// search code calls it: create from a query string and sorting attributes, set the order,
// scope and maximum count, execute synchronously, read the results by index.
#pragma once

#include "platform/metadata/MDItem.h"

#include <QString>
#include <QStringList>
#include <memory>

class MDQuery
{
public:
    // A query for the string, or null when the string does not parse.
    static std::unique_ptr<MDQuery> create(const QString& queryString,
                                           const QStringList& sortingAttributes);

    virtual ~MDQuery() = default;

    // With reverse set, results sort in descending order of the attribute.
    virtual void setSortOptionFlagsForAttribute(const QString& attribute, bool reverse) = 0;
    // Folders to search below; an empty list means the default scope (the home folder and
    // the mounted volumes other than "/").
    virtual void setSearchScope(const QStringList& folders) = 0;
    // At most this many results are kept, after sorting.
    virtual void setMaxCount(int count) = 0;
    // Runs the query to completion; false when it cannot run.
    virtual bool execute() = 0;

    virtual int resultCount() const = 0;
    virtual std::shared_ptr<MDItem> resultAtIndex(int index) const = 0;
};
