#include "platform/metadata/MDQuery.h"

#include "platform/metadata/index/IndexedQuery.h"
#include "platform/metadata/query/QueryParser.h"
#include "platform/metadata/query/QueryPlanner.h"

std::unique_ptr<MDQuery> MDQuery::create(const QString& queryString,
                                         const QStringList& sortingAttributes)
{
    std::optional<mdq::QueryNode> query = mdq::parseQuery(queryString);
    if (!query)
        return nullptr;
    mdq::planEvaluationOrder(*query);
    // Answered from the metadata index where it can, else by a scan.
    return mdindex::createQuery(std::move(*query), sortingAttributes);
}
