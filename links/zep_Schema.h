// File links: a file or folder described by its kind, its size or entry count, the
// checksum of its contents, up to three ancestor names and its name; made into web links
// of the link web service, and resolved from zep URLs by a metadata search whose hits are
// scored against the link.
#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class zep_Schema
{
public:
    // Shows the items selected in the file manager.
    using Reveal = std::function<void(const QStringList& paths)>;

    // --- Making links ---------------------------------------------------------------------

    // The web link of the item at the file URL, or an empty URL when nothing exists there or
    // the link is not a valid URL. Its FullyEncoded text is the link exactly as built.
    static QUrl zepURLFor(const QUrl& fileUrl);
    // Appends the percent-encoded component ("" for an empty one).
    static void addComponent(const QString& component, QStringList& to);
    // Entries directly inside the folder, hidden ones included; 0 when it cannot be read.
    static qint64 countFilesUnderFolder(const QUrl& folderUrl);
    // The item's size in bytes; 0 when it cannot be read.
    static qint64 fileSizeInBytes(const QUrl& fileUrl);

    // --- Resolving zep URLs ---------------------------------------------------------------

    // True when the text is a URL of the zep scheme (in any letter case), as handed to the
    // agent by the desktop or the command line.
    static bool isZepURL(const QString& text);

    // Resolves the URL on a background thread of the shared pool and reveals the best hit
    // on the main thread. Answers at once; the future ends once the hit was shown (or
    // nothing was found), or as cancelled when the application ended before that.
    static QFuture<void> findURL(const QString& urlText, Reveal reveal = systemReveal());
    // The link request of a zep URL's text: dir, num_files or size and crc32, file_name,
    // parent, grand_parent, great_grand_parent; empty when the URL has four path
    // components or fewer. The host is read as written: only "f" makes a folder link.
    static QVariantMap parseZepUrl(const QString& urlText);
    // Candidate records of the exact-name search, highest score first.
    static QList<QVariantMap> searchForRequest(const QVariantMap& request);
    // Candidate records of the metadata search for the request's file name, highest score
    // first; empty without a file name or when the query cannot run.
    static QList<QVariantMap> doSpotlightSearch(const QVariantMap& request, bool useExactMode);
    // The query for items named fileName: exactly, or ignoring case and diacritics.
    static QString currentQueryString(const QString& fileName, bool useExactMode);
    // The query so far with the file-name test added (joined with &&).
    static QString addFileNameSearch(const QString& query, const QString& fileName,
                                     bool useExactMode);
    // The scored candidate record of one hit: path, url, mod_date, dir, size (files),
    // display, score.
    static QVariantMap fileInfoDict(const QUrl& fileUrl, const QVariantMap& request);
    // Sets the candidate's score against the link request.
    static void addScore(QVariantMap& candidate, const QVariantMap& request);
    // Reveals the first (best) record, or logs that nothing was found. Main thread.
    static void showResultsToUser(const QList<QVariantMap>& records,
                                  const Reveal& reveal = systemReveal());

    // The file manager of this desktop.
    static Reveal systemReveal();
};
