// File links: a file or folder described by its kind, its size or entry count, the
// checksum of its contents, up to three ancestor names and its name; made into web links
// of the link web service, and resolved from zep URLs by a metadata search whose hits are
// scored against the link.
//
// Each member forwards to the operation of the same name declared, with what it does, in
// the header named above its group (links/zep_Schema.cpp).
#pragma once

#include "links/LinkResolution.h"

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
    using Reveal = zeplink::Reveal;

    // --- Making links (links/LinkMaking.h) ------------------------------------------------

    static QUrl zepURLFor(const QUrl& fileUrl);
    static void addComponent(const QString& component, QStringList& to);
    static qint64 countFilesUnderFolder(const QUrl& folderUrl);
    static qint64 fileSizeInBytes(const QUrl& fileUrl);

    // --- Resolving zep URLs (links/LinkResolution.h, links/LinkSearch.h) -------------------

    static bool isZepURL(const QString& text);

    static QFuture<void> findURL(const QString& urlText, Reveal reveal = systemReveal());
    static QVariantMap parseZepUrl(const QString& urlText);
    static QList<QVariantMap> searchForRequest(const QVariantMap& request);
    static QList<QVariantMap> doSpotlightSearch(const QVariantMap& request, bool useExactMode);
    static QString currentQueryString(const QString& fileName, bool useExactMode);
    static QString addFileNameSearch(const QString& query, const QString& fileName,
                                     bool useExactMode);
    static QVariantMap fileInfoDict(const QUrl& fileUrl, const QVariantMap& request);
    static void addScore(QVariantMap& candidate, const QVariantMap& request);
    static void showResultsToUser(const QList<QVariantMap>& records,
                                  const Reveal& reveal = systemReveal());
    static Reveal systemReveal();
};
