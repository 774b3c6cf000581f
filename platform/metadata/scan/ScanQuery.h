// A metadata query answered by scanning its scope: every entry below the scope's folders
// is tested against the parsed query, the hits are sorted and capped.
#pragma once

#include "platform/metadata/FileItem.h"
#include "platform/metadata/MDQuery.h"
#include "platform/metadata/query/QueryTree.h"
#include "platform/metadata/scan/ResultCollector.h"

#include <vector>

namespace scan {

class ScanQuery final : public MDQuery
{
public:
    ScanQuery(mdq::QueryNode query, const QStringList& sortingAttributes);

    void setSortOptionFlagsForAttribute(const QString& attribute, bool reverse) override;
    void setSearchScope(const QStringList& folders) override;
    void setMaxCount(int count) override;
    bool execute() override;

    int resultCount() const override;
    std::shared_ptr<MDItem> resultAtIndex(int index) const override;

private:
    mdq::QueryNode m_query;
    std::vector<SortKey> m_sortKeys;
    QStringList m_scope;
    int m_maxCount = 0;
    std::vector<std::shared_ptr<FileItem>> m_results;
};

} // namespace scan
