// Finding the item a link describes: the exact-name metadata search, the candidate records
// of its hits and their scores against the link.
#include "links/LinkSearch.h"

#include "links/LinkComponents.h"
#include "links/LinkMaking.h"
#include "links/LinkRequestKeys.h"
#include "links/vt_Checksum.h"
#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/MDQuery.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>
#include <algorithm>

namespace keys = zeplink::keys;

namespace {

const int kMaxHits = 600;

const int kNamePoints = 10000;
const int kEntryCountPoints = 1000;
const int kSameContentsPoints = 2500;
const int kSameSizePoints = 500;
const int kAncestorPoints = 100;

// The text as a string value of the query language that matches only itself: quotes,
// backslashes and wildcards escaped.
QString quotedLiteral(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('*'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

} // namespace

QList<QVariantMap> zeplink::searchForRequest(const QVariantMap& request)
{
    return doSpotlightSearch(request, true);
}

QList<QVariantMap> zeplink::doSpotlightSearch(const QVariantMap& request, bool useExactMode)
{
    const QString fileName = request.value(keys::fileName).toString();
    if (fileName.isEmpty())
        return {};
    const std::unique_ptr<MDQuery> query =
        MDQuery::create(currentQueryString(fileName, useExactMode),
                        {QLatin1String(md::kMDItemContentModificationDate)});
    if (!query)
        return {};
    // Newest first, so the cap keeps the most recent hits and equal scores favour them.
    query->setSortOptionFlagsForAttribute(QLatin1String(md::kMDItemContentModificationDate), true);
    query->setMaxCount(kMaxHits);
    query->setSearchScope({});
    if (!query->execute())
        return {};

    QList<QVariantMap> records;
    for (int index = 0; index < query->resultCount(); ++index) {
        const std::shared_ptr<MDItem> item = query->resultAtIndex(index);
        if (!item || item->path().isEmpty())
            continue;
        records << fileInfoDict(QUrl::fromLocalFile(item->path()), request);
    }
    std::stable_sort(
        records.begin(), records.end(), [](const QVariantMap& a, const QVariantMap& b) {
            return a.value(keys::score).toLongLong() > b.value(keys::score).toLongLong();
        });
    return records;
}

QString zeplink::currentQueryString(const QString& fileName, bool useExactMode)
{
    return addFileNameSearch(QString(), fileName, useExactMode);
}

QString zeplink::addFileNameSearch(const QString& query, const QString& fileName, bool useExactMode)
{
    QString test =
        QLatin1String(md::kMDItemFSName) + QLatin1String(" == ") + quotedLiteral(fileName);
    if (!useExactMode)
        test += QLatin1String("cd");
    if (query.isEmpty())
        return test;
    return QLatin1Char('(') + query + QLatin1String(") && ") + test;
}

QVariantMap zeplink::fileInfoDict(const QUrl& fileUrl, const QVariantMap& request)
{
    const QString path = fileUrl.toLocalFile();
    const QFileInfo info(path);
    QVariantMap candidate;
    candidate[keys::path] = path;
    candidate[keys::url] = fileUrl;
    if (info.exists()) {
        candidate[keys::modDate] = info.lastModified();
        candidate[keys::dir] = info.isDir();
        if (!info.isDir())
            candidate[keys::size] = info.size();
    }
    candidate[keys::display] = workspace::displayNameAtPath(path);
    addScore(candidate, request);
    return candidate;
}

void zeplink::addScore(QVariantMap& candidate, const QVariantMap& request)
{
    const QString path = candidate.value(keys::path).toString();
    const QStringList components = zeplink::pathComponents(path);
    const qsizetype n = components.size();
    const bool sameName = request.value(keys::fileName).toString() == components.last();
    const bool linkIsFolder = request.value(keys::dir).toBool();

    qint64 score = sameName ? kNamePoints : 0;
    if (linkIsFolder != candidate.value(keys::dir).toBool()) {
        candidate[keys::score] = score;
        return;
    }
    const QUrl url = candidate.value(keys::url).toUrl();
    if (linkIsFolder) {
        if (countFilesUnderFolder(url) == request.value(keys::numFiles).toLongLong())
            score += kEntryCountPoints;
    } else if (candidate.value(keys::size).toLongLong() == request.value(keys::size).toLongLong()) {
        // An empty checksum is one that could not be taken: it matches nothing.
        const QString checksum = vt_Checksum::crc32(url);
        const bool sameContents =
            !checksum.isEmpty() && checksum == request.value(keys::crc32).toString();
        score += sameContents ? kSameContentsPoints : kSameSizePoints;
    }
    const std::pair<qsizetype, const QString*> ancestors[] = {
        {2, &keys::parent}, {3, &keys::grandParent}, {4, &keys::greatGrandParent}};
    for (const auto& [back, key] : ancestors) {
        if (n >= back && components.at(n - back) == request.value(*key).toString())
            score += kAncestorPoints;
    }
    candidate[keys::score] = score;
}
