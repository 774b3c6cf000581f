// The search request: picks the list (computer list, listing or metadata search), cuts out
// the requested page, polishes it and adds the result keys with the computer's fields.
#include "search/SearchRequest.h"

#include "search/DirectoryScan.h"
#include "search/FinderOrder.h"
#include "search/Listings.h"
#include "search/Paging.h"
#include "search/ResultPolishing.h"
#include "search/SpotlightSearch.h"
#include "storage/AppVersion.h"
#include "storage/ComputerIdentity.h"
#include "storage/DataFolderLayout.h"
#include "storage/StorageRoots.h"
#include "utils/Clock.h"
#include "utils/JsonFiles.h"

#include <QJsonArray>

namespace {

const QLatin1String kComputerList("root_folders");

QString textOf(const QJsonObject& request, const char* key)
{
    return request.value(QLatin1String(key)).toString();
}

} // namespace

void search::handleSearchRequest(QJsonObject& request)
{
    const QString searchDir = textOf(request, "search_dir");
    const QString fileType = textOf(request, "file_type");
    const QString nameSearch = textOf(request, "name_search");
    const QString searchString = textOf(request, "search_string");
    const QString storageRoot = textOf(request, "vantree_folder");
    const bool computerList = searchDir == kComputerList;

    const bool listing = !computerList && !searchDir.isEmpty() && fileType.isEmpty() &&
                         nameSearch.isEmpty() && searchString.isEmpty();
    ItemRecords list;
    if (computerList) {
        list = doComputerList();
    } else if (fileType.isEmpty() && nameSearch.isEmpty() && searchString.isEmpty()) {
        list = doListing(searchDir);
        // The roots keep the order they are built in.
        if (!searchDir.isEmpty())
            finder::sortByDisplayName(list);
    } else {
        // Search results stay in the query's order, most recently changed first.
        list = doSpotlightSearch(searchDir, fileType, nameSearch, searchString);
    }

    const paging::Page page = paging::pageOf(
        list.size(), paging::requestedPage(request.value(QLatin1String("result_page"))));
    ItemRecords items(std::make_move_iterator(list.begin() + page.start),
                      std::make_move_iterator(list.begin() + page.start + page.count));
    polishResults(items, storageRoot);

    QJsonArray itemsJson;
    for (const ItemRecord& item : items)
        itemsJson.append(item.toJson());
    request.insert(QLatin1String("items"), itemsJson);
    request.insert(QLatin1String("total_item_count"), qint64(list.size()));
    // An empty listing of a folder that could not be read says so, so that a page can tell
    // it from an empty folder; the web application ignores keys it does not know.
    if (listing && list.isEmpty() && dirscan::isUnreadableFolder(searchDir))
        request.insert(QLatin1String("unreadable"), true);
    request.insert(QLatin1String("num_pages"), page.numPages);
    request.insert(QLatin1String("page_size"), page.pageSize);
    request.insert(
        QLatin1String("sub_folders"),
        QJsonArray::fromStringList(computerList ? QStringList() : getSubFolders(searchDir)));

    // The same values as the computer info file's fields of these names.
    request.insert(QLatin1String("computer_name"), storage::computerName());
    request.insert(QLatin1String("last_updated"), jsonfiles::JSONDate(Clock::currentDateTime()));
    request.insert(QLatin1String("platform"), QLatin1String("osx"));
    request.insert(QLatin1String("dropbox_path"), storage::dropBoxFolderGET(storageRoot));
    request.insert(QLatin1String("uploads_folder"),
                   storageRoot.isEmpty() ? QString()
                                         : storage::getDefaultDropBoxUploadsFolder(storageRoot));
    request.insert(QLatin1String("app_version"), storage::getAppVersionString());
}
