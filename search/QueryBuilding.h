// Turning the search texts of a request into one query string of the metadata query
// language.
#pragma once

#include <QString>
#include <QStringList>

namespace search {

// The text without leading and trailing white space and newlines.
QString trimWhiteStuff(const QString& text);
// Search terms of typed text: words, double-quoted phrases, "word:" joined to the next.
QStringList readSpaceAndQuoteDelimitedStringIntoArray(const QString& typedStuff);
// The query with one display-name fragment per term appended.
QString addFileNameSearch(const QString& query, const QString& typedStuff);
// The query with the content-type fragment appended (unchanged for an empty type).
QString addFileTypeSearch(const QString& query, const QString& fileType);
// The query with one any-attribute fragment per term appended.
QString addAllSearch(const QString& query, const QString& typedStuff);
// The query with the fragment that leaves out system files appended.
QString addSkipSystemFilesSearch(const QString& query);
// The complete query string for the three search texts; never empty.
QString currentQueryString(const QString& fileType, const QString& name_search,
                           const QString& search_string);
// True when a hit is to be dropped from search results (caches).
bool excludeSpotlightPath(const QString& path);

} // namespace search
