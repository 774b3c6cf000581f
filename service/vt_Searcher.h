// The request operation: one object per request received from the request server, run on
// the run queue. Its class-level operations are the request service itself: the poll and
// stale-session timers, session listing, the exchange with the request server and the run
// queue.
//
// Implementation files, by subject: service/RequestCycle.cpp (the service),
// service/RequestOperation.cpp (running one request, the password gate, dispatch),
// service/RequestEncryption.cpp (key string, decryption, encryption); the request handlers
// live with their subsystem (search/, actions/).
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QRunnable>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

#include "search/ItemRecord.h"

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

    void handleSearchRequest(QJsonObject& request);          // search/SearchRequest.cpp
    void handlePreviewRequest(QJsonObject& request);         // actions/ThumbnailRequests.cpp
    void handleThumbRequest(QJsonObject& request);           // actions/ThumbnailRequests.cpp
    void handleCopyToDropboxRequest(QJsonObject& request);   // actions/CopyToCloud.cpp
    void handleMoveFromDropboxRequest(QJsonObject& request); // actions/MoveFromCloud.cpp
    void handleItemInfoRequest(QJsonObject& request);        // actions/ItemInfo.cpp

    // --- Uploads match cache (search/UploadsMatchCache.cpp) -------------------------------

    // Rebuilds every storage root's match cache when the last refresh is more than 60
    // seconds old, or always when forced.
    static void refreshMatchedFilesCache(bool force);

    // --- Search and browsing (search/) ----------------------------------------------------

    // Query building (search/QueryBuilding.cpp).
    // The text without leading and trailing white space and newlines.
    static QString trimWhiteStuff(const QString& text);
    // Search terms of typed text: words, double-quoted phrases, "word:" joined to the next.
    static QStringList readSpaceAndQuoteDelimitedStringIntoArray(const QString& typedStuff);
    // The query with one display-name fragment per term appended.
    static QString addFileNameSearch(const QString& query, const QString& typedStuff);
    // The query with the content-type fragment appended (unchanged for an empty type).
    static QString addFileTypeSearch(const QString& query, const QString& fileType);
    // The query with one any-attribute fragment per term appended.
    static QString addAllSearch(const QString& query, const QString& typedStuff);
    // The query with the fragment that leaves out system files appended.
    static QString addSkipSystemFilesSearch(const QString& query);
    // The complete query string for the three search texts; never empty.
    static QString currentQueryString(const QString& fileType, const QString& name_search,
                                      const QString& search_string);
    // True when a hit is to be dropped from search results (caches).
    static bool excludeSpotlightPath(const QString& path);
    // Item records of the metadata query below the folder, most recently changed first, at
    // most 600 (search/SpotlightSearch.cpp).
    static ItemRecords doSpotlightSearch(const QString& folder, const QString& fileType,
                                         const QString& name_search,
                                         const QString& search_string);

    // Item records (search/ItemRecords.cpp).
    // The record of the item at the path.
    static ItemRecord fileInfoDict(const QString& path);
    // The user-visible name of the item; mail messages take the name the metadata gives.
    static QString displayNameAtPath(const QString& path);
    // True for a package shown as a single file (not the iPhoto library, not an aplibrary).
    static bool isSealedPackage(const QString& path);
    // Finder-like order of two records by display name (search/FinderOrder.cpp): negative
    // when a comes first, positive when b does, 0 only for equal names.
    static int finderSortWithLocale(const ItemRecord& a, const ItemRecord& b);

    // Result polishing (search/ResultPolishing.cpp, search/ItemMetadata.cpp).
    // Adds the upload, match, preview and extra-information keys to each record with a path;
    // storageRoot is the request's vantree_folder.
    static void polishResults(ItemRecords& items, const QString& storageRoot);
    // True when the item may be offered for copying into the cloud folder.
    static bool okToUpload(const QString& path);
    // One line of metadata for the item ("" when it has none).
    static QString extraInfoString(const QString& path);
    static QString extraInfoString(const MDItem* item);
    // Size of the preview image made for the item: its media size fitted into 768 x 1024.
    static QSizeF previewSize(const QString& path);
    static QSizeF previewSize(const MDItem* item);
    // Pixel size, else page size, of the item; 0 for what it lacks.
    static QSizeF mediaSize(const MDItem* item);
    // The attribute as text (lists joined by ","), or nothing when the item lacks it.
    static std::optional<QString> mdItemString(const MDItem* item, const QString& attribute);
    // The text with the formatted value appended after ", " (nothing for an empty value).
    static QString add(const QString& value, const QString& to, const QString& format);

    // Listings (search/Listings.cpp).
    // The listing for a search folder: roots, iPhoto, iCloud or a plain folder.
    static ItemRecords doListing(const QString& path);
    // This computer as a single record.
    static ItemRecords doComputerList();
    // The roots of this computer, in their fixed order.
    static ItemRecords doRoots();
    // The visible entries of the folder, in the file system's order.
    static ItemRecords doFolderListing(const QString& path);
    // The folder listing with display names cut after the last "~".
    static ItemRecords doICloudListing(const QString& path);
    // A folder of the iPhoto library: folders, or all images two levels below Masters.
    static ItemRecords doIPhotoListing(const QString& path);
    // Full paths of the visible folders directly inside the path ("/" for ""), sealed
    // packages left out.
    static QStringList getSubFolders(const QString& path);

    // The storage root's uploads match cache, made on first use (search/UploadsMatchCache.cpp).
    static vt_FileCompareCache* getCompareCache(const QString& storageRoot);

    // --- File actions (actions/) ----------------------------------------------------------

    // Box rule of thumbnail paths (actions/ThumbnailRequests.cpp): the field's leading
    // decimal number, 128 when it is not greater than 2 or greater than 4096.
    static double getDimension(const QString& field);

    // Copy in (actions/CopyToCloud.cpp): true when the source still has to be copied to the
    // destination (nothing there, or the differing item there was moved aside to its first
    // free old-version name " V%d"); false when an equal item already lies there.
    static bool handleOldVersionsAtDestination(const QString& destination, const QString& source);
    // Move out (actions/MoveFromCloud.cpp): the refusal format ("%1" for the source) when the
    // source may not be moved out of the Dropbox folder of theRequest's storage root, else
    // nothing.
    std::optional<QString> dropboxMoveSourceError(const QString& source) const;
    // The path itself when nothing has its name, else its first free " (%d)" variant.
    static QString getPathThatsUnused(const QString& path);
    // Item info (actions/ItemInfo.cpp): the lines "File", "Size" and, for a folder,
    // "Number of Files", each {name, value}.
    static QJsonArray infos(const QUrl& fileUrl);
    // Appends the line {name, value} when both texts are non-empty.
    static void addItemLine(const QString& name, const QString& value, QJsonArray& into);

private:
    mutable QMutex m_mutex;
    QJsonObject m_theRequest;
    std::optional<QByteArray> m_outRawData;
};
