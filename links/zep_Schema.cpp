// The members of zep_Schema, each forwarding to the link operation of the same name.
#include "links/zep_Schema.h"

#include "links/LinkMaking.h"
#include "links/LinkSearch.h"

QUrl zep_Schema::zepURLFor(const QUrl& fileUrl)
{
    return zeplink::zepURLFor(fileUrl);
}

void zep_Schema::addComponent(const QString& component, QStringList& to)
{
    zeplink::addComponent(component, to);
}

qint64 zep_Schema::countFilesUnderFolder(const QUrl& folderUrl)
{
    return zeplink::countFilesUnderFolder(folderUrl);
}

qint64 zep_Schema::fileSizeInBytes(const QUrl& fileUrl)
{
    return zeplink::fileSizeInBytes(fileUrl);
}

bool zep_Schema::isZepURL(const QString& text)
{
    return zeplink::isZepURL(text);
}

QFuture<void> zep_Schema::findURL(const QString& urlText, Reveal reveal)
{
    return zeplink::findURL(urlText, reveal);
}

QVariantMap zep_Schema::parseZepUrl(const QString& urlText)
{
    return zeplink::parseZepUrl(urlText);
}

QList<QVariantMap> zep_Schema::searchForRequest(const QVariantMap& request)
{
    return zeplink::searchForRequest(request);
}

QList<QVariantMap> zep_Schema::doSpotlightSearch(const QVariantMap& request, bool useExactMode)
{
    return zeplink::doSpotlightSearch(request, useExactMode);
}

QString zep_Schema::currentQueryString(const QString& fileName, bool useExactMode)
{
    return zeplink::currentQueryString(fileName, useExactMode);
}

QString zep_Schema::addFileNameSearch(const QString& query, const QString& fileName,
                                      bool useExactMode)
{
    return zeplink::addFileNameSearch(query, fileName, useExactMode);
}

QVariantMap zep_Schema::fileInfoDict(const QUrl& fileUrl, const QVariantMap& request)
{
    return zeplink::fileInfoDict(fileUrl, request);
}

void zep_Schema::addScore(QVariantMap& candidate, const QVariantMap& request)
{
    zeplink::addScore(candidate, request);
}

void zep_Schema::showResultsToUser(const QList<QVariantMap>& records, const Reveal& reveal)
{
    zeplink::showResultsToUser(records, reveal);
}

zep_Schema::Reveal zep_Schema::systemReveal()
{
    return zeplink::systemReveal();
}
