// Running a search through the metadata query service below one folder.
#include "search/SpotlightSearch.h"

#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/MDQuery.h"
#include "search/ItemRecords.h"
#include "search/QueryBuilding.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

namespace {

// Bounds the work of one search: every kept hit becomes a record before paging.
constexpr int kMaxSearchResults = 600;

} // namespace

ItemRecords search::doSpotlightSearch(const QString& folder, const QString& fileType,
                                      const QString& name_search, const QString& search_string)
{
    const QString scope = folder.isEmpty() ? QStringLiteral("/") : paths::expandTilde(folder);
    // A relative folder would name one below the agent's working directory, and its hits
    // would carry relative paths; a folder that no item can be (one holding U+0000) has
    // nothing below it.
    if (!scope.startsWith(QLatin1Char('/')) || !paths::isNamePossible(scope))
        return {};
    const QString queryString = currentQueryString(fileType, name_search, search_string);
    if (queryString.isEmpty())
        return {};

    const QString sortAttribute = QLatin1String(md::kMDItemContentModificationDate);
    const auto query = MDQuery::create(queryString, {sortAttribute});
    if (!query)
        return {};
    // Most recently changed first.
    query->setSortOptionFlagsForAttribute(sortAttribute, true);
    query->setSearchScope({scope});
    query->setMaxCount(kMaxSearchResults);
    if (!query->execute())
        return {};

    ItemRecords records;
    const int count = query->resultCount();
    for (int i = 0; i < count; ++i) {
        const auto item = query->resultAtIndex(i);
        if (!item)
            continue;
        const QString path = item->path();
        if (path.isEmpty() || excludeSpotlightPath(path))
            continue;
        records.append(fileInfoDict(path));
    }
    return records;
}
