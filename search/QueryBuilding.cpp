// Turning the search texts of a request into one query string of the metadata query
// language: typed text is cut into terms, each term becomes one parenthesised fragment, and
// all fragments must hold.
#include "search/QueryBuilding.h"

namespace {

const QLatin1String kAnd(" && ");
const QChar kQuote(u'"');

// Terms are inserted verbatim: the tokenizer leaves no double quote in them.
QString nameFragment(const QString& term)
{
    if (term.size() == 1)
        return QLatin1String("( kMDItemDisplayName == \"") + term + QLatin1String("*\"cd )");
    return QLatin1String("( kMDItemDisplayName == \"*") + term + QLatin1String("*\"cd )");
}

QString allAttributesFragment(const QString& term)
{
    if (term.size() == 1)
        return QLatin1String("( * == \"") + term + QLatin1String("\"cdw )");
    return QLatin1String("( * == \"") + term + QLatin1String("*\"cdw || kMDItemTextContent == \"") +
           term + QLatin1String("*\"cdw )");
}

QString appendFragment(const QString& query, const QString& fragment)
{
    return query.isEmpty() ? fragment : query + kAnd + fragment;
}

QString appendTermFragments(QString query, const QString& typedStuff,
                            QString (*fragment)(const QString&))
{
    if (typedStuff.isEmpty())
        return query;
    const QStringList terms = search::readSpaceAndQuoteDelimitedStringIntoArray(typedStuff);
    for (const QString& term : terms)
        query = appendFragment(query, fragment(term));
    return query;
}

} // namespace

QString search::trimWhiteStuff(const QString& text)
{
    return text.trimmed();
}

QStringList search::readSpaceAndQuoteDelimitedStringIntoArray(const QString& typedStuff)
{
    // A quote becomes an element of its own, so it also ends a word that touches it.
    QString spaced = typedStuff;
    spaced.replace(kQuote, QLatin1String(" \" "));
    const QStringList elements = spaced.split(QLatin1Char(' '));

    QStringList terms;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QString& element = elements.at(i);
        if (element.isEmpty())
            continue;
        if (!element.contains(kQuote)) {
            terms.append(trimWhiteStuff(element));
            continue;
        }
        // A phrase: everything up to and including the closing quote, or to the end.
        QString phrase = element;
        while (++i < elements.size()) {
            phrase += elements.at(i) + QLatin1Char(' ');
            if (elements.at(i).contains(kQuote))
                break;
        }
        phrase.remove(kQuote);
        terms.append(trimWhiteStuff(phrase));
    }

    // "word:" takes the next term as its value: kind: pdf is one term kind:pdf.
    QStringList joined;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        if (terms.at(i).endsWith(QLatin1Char(':')) && i + 1 < terms.size()) {
            joined.append(terms.at(i) + terms.at(i + 1));
            ++i;
        } else {
            joined.append(terms.at(i));
        }
    }
    return joined;
}

QString search::addFileNameSearch(const QString& query, const QString& typedStuff)
{
    return appendTermFragments(query, typedStuff, nameFragment);
}

QString search::addFileTypeSearch(const QString& query, const QString& fileType)
{
    if (fileType.isEmpty())
        return query;
    // A predicate of the web application's own goes in unchanged; anything else names a
    // content type that items must conform to.
    if (fileType.contains(QLatin1String("kMDItemContent")))
        return appendFragment(query, QLatin1String("( ") + fileType + QLatin1String(" )"));
    return appendFragment(query, QLatin1String("( kMDItemContentTypeTree == \"") + fileType +
                                     QLatin1String("\" )"));
}

QString search::addAllSearch(const QString& query, const QString& typedStuff)
{
    return appendTermFragments(query, typedStuff, allAttributesFragment);
}

QString search::addSkipSystemFilesSearch(const QString& query)
{
    return appendFragment(query, QStringLiteral("(kMDItemSupportFileType != MDSystemFile)"));
}

QString search::currentQueryString(const QString& fileType, const QString& name_search,
                                   const QString& search_string)
{
    QString query = addFileNameSearch(QString(), name_search);
    query = addFileTypeSearch(query, fileType);
    query = addAllSearch(query, search_string);
    return addSkipSystemFilesSearch(query);
}

bool search::excludeSpotlightPath(const QString& path)
{
    return path.contains(QLatin1String("/Library/Caches/"));
}
