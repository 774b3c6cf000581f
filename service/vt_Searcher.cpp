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
#include "service/RequestCycle.h"
#include "service/RequestEncryption.h"
#include "service/RequestOperation.h"
#include "service/RunQueue.h"
#include "service/SessionFiles.h"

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

void vt_Searcher::initializeThings()
{
    service::initializeThings();
}

void vt_Searcher::postResultAndGetMoreRequestsTimer()
{
    service::postResultAndGetMoreRequestsTimer();
}

void vt_Searcher::postResultAndGetMoreRequests(const std::optional<QJsonObject>& result,
                                               const QString& inStorage,
                                               const std::optional<QByteArray>& rawData)
{
    service::postResultAndGetMoreRequests(result, inStorage, rawData);
}

std::optional<vt_Searcher::SessionTable>
vt_Searcher::isUserActivelyUsingUs(const QString& storageRoot)
{
    return service::isUserActivelyUsingUs(storageRoot);
}

bool vt_Searcher::sActive()
{
    return service::sActive();
}

QString vt_Searcher::statusString()
{
    return service::statusString();
}

std::optional<vt_Searcher::SessionTable> vt_Searcher::get_sessions(const QString& storageRoot,
                                                                   bool readSessionFiles)
{
    return service::get_sessions(storageRoot, readSessionFiles);
}

void vt_Searcher::checkForUserHungUp()
{
    service::checkForUserHungUp();
}

void vt_Searcher::eraseOldOSSessions(const QString& storageRoot)
{
    service::eraseOldOSSessions(storageRoot);
}

void vt_Searcher::runRequests(const QJsonValue& requests)
{
    service::runRequests(requests);
}

QThreadPool* vt_Searcher::opQ()
{
    return service::opQ();
}

void vt_Searcher::main()
{
    service::main(*this);
}

std::optional<QString> vt_Searcher::getStorage_path() const
{
    return service::getStorage_path(*this);
}

std::optional<QString> vt_Searcher::getStorage_path(const QString& sessionName)
{
    return service::getStorage_path(sessionName);
}

bool vt_Searcher::passwordOK_OrRootInfo() const
{
    return service::passwordOK_OrRootInfo(*this);
}

bool vt_Searcher::pword_hashOK(const QString& proof) const
{
    return service::pword_hashOK(proof);
}

void vt_Searcher::handleRequestIfWrongPassword(const QString& storageRoot)
{
    service::handleRequestIfWrongPassword(*this, storageRoot);
}

std::optional<QString> vt_Searcher::encryptionKey()
{
    return service::encryptionKey();
}

void vt_Searcher::decryptRequest()
{
    service::decryptRequest(*this);
}

QString vt_Searcher::encryptResult(const QJsonObject& result,
                                   const std::optional<QByteArray>& rawData)
{
    return service::encryptResult(result, rawData);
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
