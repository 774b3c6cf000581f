// A metadata query answered from the index where it can be: when the index is ready and
// every folder of the scope lies inside its roots (or the scope is the whole computer, which
// for an index of narrower roots means its roots, and for an index of the whole computer all
// of it but the system trees, so only for queries that exclude system files), the
// candidates come from the index's tables and the same
// evaluator as a scan's decides on each of them, on the item as it is on disk; every hit is
// checked to exist. Any other scope, an index still being built, turned off or unreadable,
// is answered by a scan, so results never go missing.
#pragma once

#include "platform/metadata/FileItem.h"
#include "platform/metadata/MDQuery.h"
#include "platform/metadata/query/QueryTree.h"
#include "platform/metadata/scan/ScanQuery.h"

#include <memory>
#include <vector>

namespace mdindex {

class IndexDatabase;

class IndexedQuery final : public MDQuery
{
public:
    IndexedQuery(mdq::QueryNode query, const QStringList& sortingAttributes);

    void setSortOptionFlagsForAttribute(const QString& attribute, bool reverse) override;
    void setSearchScope(const QStringList& folders) override;
    void setMaxCount(int count) override;
    bool execute() override;

    int resultCount() const override;
    std::shared_ptr<MDItem> resultAtIndex(int index) const override;

    // True when the last execute() was answered from the index.
    bool answeredFromIndex() const { return m_fromIndex; }

private:
    bool executeFromIndex(IndexDatabase& database, const QStringList& roots);

    mdq::QueryNode m_query;
    std::vector<scan::SortKey> m_sortKeys;
    QStringList m_scope;
    int m_maxCount = 0;
    scan::ScanQuery m_scan;
    bool m_fromIndex = false;
    std::vector<std::shared_ptr<FileItem>> m_results;
};

// The query for a parsed query string: one that uses the index, or a plain scan when the
// index is turned off.
std::unique_ptr<MDQuery> createQuery(mdq::QueryNode query, const QStringList& sortingAttributes);

} // namespace mdindex
