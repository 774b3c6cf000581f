// The request operation: one object per request received from the request server, run on
// the run queue. Its class-level operations are the request service itself: the poll and
// stale-session timers, session listing, the exchange with the request server and the run
// queue.
//
// Implementation files, by subject: service/RequestCycle.cpp (the service),
// service/RequestOperation.cpp (running one request, the password gate, dispatch),
// service/RequestEncryption.cpp (key string, decryption, encryption). The request handlers
// and the search and action operations are declared and implemented in their subsystem
// (search/, actions/); the members here forward to them (service/vt_Searcher.cpp).
#pragma once

#include "search/ItemRecord.h"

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

    // Session table: session name -> {"session_file_url": file URL}.
    using SessionTable = QJsonObject;

    // Starts the service once: the poll tick (1 s), the stale-session tick (60 s) and a
    // refresh of the uploads match caches. Later calls do nothing. Main thread.
    static void initializeThings();
    // The poll tick: one exchange for every storage root.
    static void postResultAndGetMoreRequestsTimer();
    // One exchange with the request server for the storage root; result and rawData are
    // optional.
    static void postResultAndGetMoreRequests(const std::optional<QJsonObject>& result,
                                             const QString& inStorage,
                                             const std::optional<QByteArray>& rawData);
    // The root's session table, recording activity; nothing when it has no sessions.
    static std::optional<SessionTable> isUserActivelyUsingUs(const QString& storageRoot);
    // The root's session table, or nothing when it has no sessions.
    static std::optional<SessionTable> get_sessions(const QString& storageRoot,
                                                    bool readSessionFiles);
    // The stale-session tick.
    static void checkForUserHungUp();
    // Deletes the root's session files dated more than 2000 seconds away from now.
    static void eraseOldOSSessions(const QString& storageRoot);
    // Turns every request object of the array into a queued request operation.
    static void runRequests(const QJsonValue& requests);
    // The run queue: at most 4 operations at once, higher priority first.
    static QThreadPool* opQ();
    // True when a session was found within the last 60 seconds.
    static bool sActive();
    // "active" or "idle".
    static QString statusString();

    // --- Running one request --------------------------------------------------------------

    // Runs the request: storage root, password gate, dispatch, result posted.
    void run() override { main(); }
    void main();
    // The storage root for this request's os_session, or nothing.
    std::optional<QString> getStorage_path() const;
    // The first storage root whose session table holds the session name.
    static std::optional<QString> getStorage_path(const QString& sessionName);
    // The password gate: true when the request may run.
    bool passwordOK_OrRootInfo() const;
    // True when the proof equals the digest of the key string.
    bool pword_hashOK(const QString& proof) const;
    // Answers a request the gate refused.
    void handleRequestIfWrongPassword(const QString& storageRoot);

    // --- Request encryption ---------------------------------------------------------------

    // The key string (computer identifier, separator, password), or nothing when the
    // password store cannot be read.
    static std::optional<QString> encryptionKey();
    // Decrypts this operation's encrypted request in place.
    void decryptRequest();
    // The text sent as result_encrypted for the result (or the raw bytes when given).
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
