// The request operation: one object per request received from the request server, run on
// the run queue. Its class-level operations are the request service itself: the poll and
// stale-session timers, session listing, the exchange with the request server and the run
// queue.
//
// The members forward to the operations of the subsystem that implements them
// (service/vt_Searcher.cpp): the service's own in service/ (the request cycle, session
// files, the run queue, running one request, request encryption), the request handlers
// and the search and action operations in search/ and actions/.
#pragma once

#include "search/ItemRecord.h"
#include "service/SessionFiles.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QRunnable>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

class MDItem;
class QThreadPool;
class vt_FileCompareCache;

class vt_Searcher : public QRunnable
{
public:
    vt_Searcher();
    ~vt_Searcher() override;

    // --- Properties, safe to get and set from any thread ----------------------------------

    // The request as received (decrypted content merged), and the result once handled.
    QJsonObject theRequest() const;
    void setTheRequest(const QJsonObject& request);
    // Image bytes of thumbnails and previews, sent instead of the JSON result when the reply
    // is encrypted; nothing otherwise.
    std::optional<QByteArray> outRawData() const;
    void setOutRawData(const std::optional<QByteArray>& data);

    // --- Request service (class-level) ----------------------------------------------------
    // Forwarders to the service's own operations, declared, with what they do, in the
    // header named above each group.

    using SessionTable = service::SessionTable;

    // service/RequestCycle.h
    static void initializeThings();
    static void postResultAndGetMoreRequestsTimer();
    static void postResultAndGetMoreRequests(const std::optional<QJsonObject>& result,
                                             const QString& inStorage,
                                             const std::optional<QByteArray>& rawData);
    static std::optional<SessionTable> isUserActivelyUsingUs(const QString& storageRoot);
    static bool sActive();
    static QString statusString();

    // service/SessionFiles.h
    static std::optional<SessionTable> get_sessions(const QString& storageRoot,
                                                    bool readSessionFiles);
    static void checkForUserHungUp();
    static void eraseOldOSSessions(const QString& storageRoot);

    // service/RunQueue.h
    static void runRequests(const QJsonValue& requests);
    static QThreadPool* opQ();

    // --- Running one request (service/RequestOperation.h) ---------------------------------

    // Runs the request on the run queue.
    void run() override { main(); }
    void main();
    std::optional<QString> getStorage_path() const;
    static std::optional<QString> getStorage_path(const QString& sessionName);
    bool passwordOK_OrRootInfo() const;
    bool pword_hashOK(const QString& proof) const;
    void handleRequestIfWrongPassword(const QString& storageRoot);

    // --- Request encryption (service/RequestEncryption.h) ---------------------------------

    static std::optional<QString> encryptionKey();
    void decryptRequest();
    static QString encryptResult(const QJsonObject& result,
                                 const std::optional<QByteArray>& rawData);

    // --- Request handlers (each writes its result into the request) -----------------------
    // Forwarders to the handlers of each subsystem: search/SearchRequest.h,
    // actions/ThumbnailRequests.h, actions/CopyToCloud.h, actions/MoveFromCloud.h,
    // actions/ItemInfo.h.

    void handleSearchRequest(QJsonObject& request);
    void handlePreviewRequest(QJsonObject& request);
    void handleThumbRequest(QJsonObject& request);
    void handleCopyToDropboxRequest(QJsonObject& request);
    void handleMoveFromDropboxRequest(QJsonObject& request);
    void handleItemInfoRequest(QJsonObject& request);

    // --- Search and browsing --------------------------------------------------------------
    // Forwarders to search/: each operation is declared, with what it does, in the header
    // named above its group.

    // search/UploadsMatchCache.h
    static void refreshMatchedFilesCache(bool force);
    static vt_FileCompareCache* getCompareCache(const QString& storageRoot);

    // search/QueryBuilding.h
    static QString trimWhiteStuff(const QString& text);
    static QStringList readSpaceAndQuoteDelimitedStringIntoArray(const QString& typedStuff);
    static QString addFileNameSearch(const QString& query, const QString& typedStuff);
    static QString addFileTypeSearch(const QString& query, const QString& fileType);
    static QString addAllSearch(const QString& query, const QString& typedStuff);
    static QString addSkipSystemFilesSearch(const QString& query);
    static QString currentQueryString(const QString& fileType, const QString& name_search,
                                      const QString& search_string);
    static bool excludeSpotlightPath(const QString& path);

    // search/SpotlightSearch.h
    static ItemRecords doSpotlightSearch(const QString& folder, const QString& fileType,
                                         const QString& name_search, const QString& search_string);

    // search/ItemRecords.h, search/FinderOrder.h
    static ItemRecord fileInfoDict(const QString& path);
    static QString displayNameAtPath(const QString& path);
    static bool isSealedPackage(const QString& path);
    static int finderSortWithLocale(const ItemRecord& a, const ItemRecord& b);

    // search/ResultPolishing.h, search/ItemMetadata.h
    static void polishResults(ItemRecords& items, const QString& storageRoot);
    static bool okToUpload(const QString& path);
    static QString extraInfoString(const QString& path);
    static QString extraInfoString(const MDItem* item);
    static QSizeF previewSize(const QString& path);
    static QSizeF previewSize(const MDItem* item);
    static QSizeF mediaSize(const MDItem* item);
    static std::optional<QString> mdItemString(const MDItem* item, const QString& attribute);
    static QString add(const QString& value, const QString& to, const QString& format);

    // search/Listings.h
    static ItemRecords doListing(const QString& path);
    static ItemRecords doComputerList();
    static ItemRecords doRoots();
    static ItemRecords doFolderListing(const QString& path);
    static ItemRecords doICloudListing(const QString& path);
    static ItemRecords doIPhotoListing(const QString& path);
    static QStringList getSubFolders(const QString& path);

    // --- File actions ---------------------------------------------------------------------
    // Forwarders to actions/, declared in the header named above each group.

    // actions/ThumbnailRequests.h
    static double getDimension(const QString& field);

    // actions/CopyToCloud.h
    static bool handleOldVersionsAtDestination(const QString& destination, const QString& source);

    // actions/MoveFromCloud.h; the refusal is judged against theRequest's storage root.
    std::optional<QString> dropboxMoveSourceError(const QString& source) const;
    static QString getPathThatsUnused(const QString& path);

    // actions/ItemInfo.h
    static QJsonArray infos(const QUrl& fileUrl);
    static void addItemLine(const QString& name, const QString& value, QJsonArray& into);

private:
    mutable QMutex m_mutex;
    QJsonObject m_theRequest;
    std::optional<QByteArray> m_outRawData;
};
