// The request operation's properties, and the members that forward to the subsystems which
// implement them.
#include "service/vt_Searcher.h"

#include "actions/CopyToCloud.h"
#include "actions/ItemInfo.h"
#include "actions/MoveFromCloud.h"
#include "actions/ThumbnailRequests.h"
#include "search/FinderOrder.h"
#include "search/ItemMetadata.h"
#include "search/ItemRecords.h"
#include "search/Listings.h"
#include "search/QueryBuilding.h"
#include "search/ResultPolishing.h"
#include "search/SearchRequest.h"
#include "search/SpotlightSearch.h"
#include "search/UploadsMatchCache.h"

vt_Searcher::vt_Searcher()
{
    setAutoDelete(true);
}

vt_Searcher::~vt_Searcher() = default;

QJsonObject vt_Searcher::theRequest() const
{
    QMutexLocker lock(&m_mutex);
    return m_theRequest;
}

void vt_Searcher::setTheRequest(const QJsonObject& request)
{
    QMutexLocker lock(&m_mutex);
    m_theRequest = request;
}

std::optional<QByteArray> vt_Searcher::outRawData() const
{
    QMutexLocker lock(&m_mutex);
    return m_outRawData;
}

void vt_Searcher::setOutRawData(const std::optional<QByteArray>& data)
{
    QMutexLocker lock(&m_mutex);
    m_outRawData = data;
}

void vt_Searcher::handleSearchRequest(QJsonObject& request)
{
    search::handleSearchRequest(request);
}

void vt_Searcher::handlePreviewRequest(QJsonObject& request)
{
    std::optional<QByteArray> data;
    actions::handlePreviewRequest(request, data);
    setOutRawData(data);
}

void vt_Searcher::handleThumbRequest(QJsonObject& request)
{
    std::optional<QByteArray> data;
    actions::handleThumbRequest(request, data);
    setOutRawData(data);
}

void vt_Searcher::handleCopyToDropboxRequest(QJsonObject& request)
{
    actions::handleCopyToDropboxRequest(request);
}

void vt_Searcher::handleMoveFromDropboxRequest(QJsonObject& request)
{
    actions::handleMoveFromDropboxRequest(request, theRequest());
}

void vt_Searcher::handleItemInfoRequest(QJsonObject& request)
{
    actions::handleItemInfoRequest(request);
}

void vt_Searcher::refreshMatchedFilesCache(bool force)
{
    search::refreshMatchedFilesCache(force);
}

vt_FileCompareCache* vt_Searcher::getCompareCache(const QString& storageRoot)
{
    return search::getCompareCache(storageRoot);
}

QString vt_Searcher::trimWhiteStuff(const QString& text)
{
    return search::trimWhiteStuff(text);
}

QStringList vt_Searcher::readSpaceAndQuoteDelimitedStringIntoArray(const QString& typedStuff)
{
    return search::readSpaceAndQuoteDelimitedStringIntoArray(typedStuff);
}

QString vt_Searcher::addFileNameSearch(const QString& query, const QString& typedStuff)
{
    return search::addFileNameSearch(query, typedStuff);
}

QString vt_Searcher::addFileTypeSearch(const QString& query, const QString& fileType)
{
    return search::addFileTypeSearch(query, fileType);
}

QString vt_Searcher::addAllSearch(const QString& query, const QString& typedStuff)
{
    return search::addAllSearch(query, typedStuff);
}

QString vt_Searcher::addSkipSystemFilesSearch(const QString& query)
{
    return search::addSkipSystemFilesSearch(query);
}

QString vt_Searcher::currentQueryString(const QString& fileType, const QString& name_search,
                                        const QString& search_string)
{
    return search::currentQueryString(fileType, name_search, search_string);
}

bool vt_Searcher::excludeSpotlightPath(const QString& path)
{
    return search::excludeSpotlightPath(path);
}

ItemRecords vt_Searcher::doSpotlightSearch(const QString& folder, const QString& fileType,
                                           const QString& name_search, const QString& search_string)
{
    return search::doSpotlightSearch(folder, fileType, name_search, search_string);
}

ItemRecord vt_Searcher::fileInfoDict(const QString& path)
{
    return search::fileInfoDict(path);
}

QString vt_Searcher::displayNameAtPath(const QString& path)
{
    return search::displayNameAtPath(path);
}

bool vt_Searcher::isSealedPackage(const QString& path)
{
    return search::isSealedPackage(path);
}

int vt_Searcher::finderSortWithLocale(const ItemRecord& a, const ItemRecord& b)
{
    return search::finderSortWithLocale(a, b);
}

void vt_Searcher::polishResults(ItemRecords& items, const QString& storageRoot)
{
    search::polishResults(items, storageRoot);
}

bool vt_Searcher::okToUpload(const QString& path)
{
    return search::okToUpload(path);
}

QString vt_Searcher::extraInfoString(const QString& path)
{
    return search::extraInfoString(path);
}

QString vt_Searcher::extraInfoString(const MDItem* item)
{
    return search::extraInfoString(item);
}

QSizeF vt_Searcher::previewSize(const QString& path)
{
    return search::previewSize(path);
}

QSizeF vt_Searcher::previewSize(const MDItem* item)
{
    return search::previewSize(item);
}

QSizeF vt_Searcher::mediaSize(const MDItem* item)
{
    return search::mediaSize(item);
}

std::optional<QString> vt_Searcher::mdItemString(const MDItem* item, const QString& attribute)
{
    return search::mdItemString(item, attribute);
}

QString vt_Searcher::add(const QString& value, const QString& to, const QString& format)
{
    return search::add(value, to, format);
}

ItemRecords vt_Searcher::doListing(const QString& path)
{
    return search::doListing(path);
}

ItemRecords vt_Searcher::doFolderListing(const QString& path)
{
    return search::doFolderListing(path);
}

ItemRecords vt_Searcher::doICloudListing(const QString& path)
{
    return search::doICloudListing(path);
}

ItemRecords vt_Searcher::doIPhotoListing(const QString& path)
{
    return search::doIPhotoListing(path);
}

ItemRecords vt_Searcher::doComputerList()
{
    return search::doComputerList();
}

ItemRecords vt_Searcher::doRoots()
{
    return search::doRoots();
}

QStringList vt_Searcher::getSubFolders(const QString& path)
{
    return search::getSubFolders(path);
}

double vt_Searcher::getDimension(const QString& field)
{
    return actions::getDimension(field);
}

bool vt_Searcher::handleOldVersionsAtDestination(const QString& destination, const QString& source)
{
    return actions::handleOldVersionsAtDestination(destination, source);
}

std::optional<QString> vt_Searcher::dropboxMoveSourceError(const QString& source) const
{
    return actions::dropboxMoveSourceError(theRequest(), source);
}

QString vt_Searcher::getPathThatsUnused(const QString& path)
{
    return actions::getPathThatsUnused(path);
}

QJsonArray vt_Searcher::infos(const QUrl& fileUrl)
{
    return actions::infos(fileUrl);
}

void vt_Searcher::addItemLine(const QString& name, const QString& value, QJsonArray& into)
{
    actions::addItemLine(name, value, into);
}
