#include "platform/metadata/scan/ScanQuery.h"

#include "platform/metadata/query/QueryEvaluator.h"
#include "platform/metadata/query/QueryParser.h"
#include "platform/metadata/query/QueryPlanner.h"
#include "platform/metadata/scan/ScopeWalker.h"
#include "platform/metadata/scan/SearchScope.h"

namespace scan {

ScanQuery::ScanQuery(mdq::QueryNode query, const QStringList& sortingAttributes)
    : m_query(std::move(query))
{
    for (const QString& name : sortingAttributes) {
        if (const std::optional<mdq::Attribute> attribute = mdq::attributeNamed(name))
            m_sortKeys.push_back(SortKey{*attribute, false});
    }
}

void ScanQuery::setSortOptionFlagsForAttribute(const QString& attribute, bool reverse)
{
    const std::optional<mdq::Attribute> named = mdq::attributeNamed(attribute);
    for (SortKey& key : m_sortKeys) {
        if (named && key.attribute == *named)
            key.reverse = reverse;
    }
}

void ScanQuery::setSearchScope(const QStringList& folders)
{
    m_scope = folders;
}

void ScanQuery::setMaxCount(int count)
{
    m_maxCount = count;
}

bool ScanQuery::execute()
{
    const int workers = scanWorkerCount();
    std::vector<mdq::QueryEvaluator> evaluators(static_cast<size_t>(workers));
    std::vector<ResultCollector> collectors(size_t(workers),
                                            ResultCollector(m_sortKeys, m_maxCount));
    const WalkOptions options{workers, mdq::excludesSystemFiles(m_query)};
    walkFolders(foldersToScan(m_scope), options, [&](int worker, ItemAttributes& entry) {
        if (evaluators[size_t(worker)].matches(m_query, entry))
            collectors[size_t(worker)].add(std::move(entry));
    });
    for (size_t i = 1; i < collectors.size(); ++i)
        collectors.front().merge(std::move(collectors[i]));
    m_results = collectors.front().takeResults();
    return true;
}

int ScanQuery::resultCount() const
{
    return int(m_results.size());
}

std::shared_ptr<MDItem> ScanQuery::resultAtIndex(int index) const
{
    if (index < 0 || size_t(index) >= m_results.size())
        return nullptr;
    return m_results[size_t(index)];
}

} // namespace scan
