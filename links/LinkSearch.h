// The metadata search for the items a link request names, each hit scored against it.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace zeplink {

// Candidate records of the exact-name search, highest score first.
QList<QVariantMap> searchForRequest(const QVariantMap& request);
// Candidate records of the metadata search for the request's file name, highest score
// first; empty without a file name or when the query cannot run.
QList<QVariantMap> doSpotlightSearch(const QVariantMap& request, bool useExactMode);
// The query for items named fileName: exactly, or ignoring case and diacritics.
QString currentQueryString(const QString& fileName, bool useExactMode);
// The query so far with the file-name test added (joined with &&).
QString addFileNameSearch(const QString& query, const QString& fileName, bool useExactMode);
// The scored candidate record of one hit: path, url, mod_date, dir, size (files),
// display, score.
QVariantMap fileInfoDict(const QUrl& fileUrl, const QVariantMap& request);
// Sets the candidate's score against the link request.
void addScore(QVariantMap& candidate, const QVariantMap& request);

} // namespace zeplink
