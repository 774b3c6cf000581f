// Resolving zep URLs: parsing the link request, the background resolution and the reveal
// of the best hit on the main thread.
#include "links/LinkResolution.h"

#include "links/LinkComponents.h"
#include "links/LinkRequestKeys.h"
#include "links/LinkSearch.h"
#include "links/LinksLog.h"
#include "platform/workspace/FileManager.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <memory>

namespace keys = zeplink::keys;

namespace {

// The URL's authority exactly as written (QUrl lower-cases hosts): the text between "://"
// and the next "/", "?" or "#".
QString writtenHost(const QString& urlText)
{
    const qsizetype start = urlText.indexOf(QLatin1String("://"));
    if (start < 0)
        return QString();
    qsizetype end = start + 3;
    while (end < urlText.size() && urlText.at(end) != QLatin1Char('/') &&
           urlText.at(end) != QLatin1Char('?') && urlText.at(end) != QLatin1Char('#'))
        ++end;
    return urlText.mid(start + 3, end - start - 3);
}

// Runs the function on the main thread, at once when called there. From another thread it
// is queued without waiting: when the application ends, the main thread waits for the
// shared pool's threads without handling events, so a thread waiting for the main thread
// would hold the process up for good.
void runOnMainThread(std::function<void()> function)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        function();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(function), Qt::QueuedConnection);
}

} // namespace

QFuture<void> zeplink::findURL(const QString& urlText, Reveal reveal)
{
    // Finished by the reveal on the main thread; a reveal that never runs (the application
    // ended first) drops the promise, which ends the future as cancelled.
    auto shown = std::make_shared<QPromise<void>>();
    QFuture<void> future = shown->future();
    shown->start();
    QThreadPool::globalInstance()->start([urlText, reveal = std::move(reveal), shown] {
        QList<QVariantMap> records = searchForRequest(parseZepUrl(urlText));
        runOnMainThread([records = std::move(records), reveal, shown] {
            showResultsToUser(records, reveal);
            shown->finish();
        });
    });
    return future;
}

bool zeplink::isZepURL(const QString& text)
{
    return QUrl(text).scheme().compare(QLatin1String("zep"), Qt::CaseInsensitive) == 0;
}

QVariantMap zeplink::parseZepUrl(const QString& urlText)
{
    const QUrl url(urlText);
    QVariantMap request;
    if (!url.isValid())
        return request;
    const QStringList components = zeplink::zepUrlComponents(url.path(QUrl::FullyEncoded));
    const qsizetype n = components.size();
    if (n <= 4)
        return request;

    const bool isFolder = writtenHost(urlText) == QLatin1String("f");
    request[keys::dir] = isFolder;
    if (isFolder) {
        request[keys::numFiles] = zeplink::integerValue(components.at(1));
        qCInfo(lcLinks, "FOLDER is %s", qUtf8Printable(components.at(2)));
    } else {
        request[keys::size] = zeplink::integerValue(components.at(1));
        request[keys::crc32] = components.at(2);
    }
    request[keys::fileName] = components.at(n - 1);
    request[keys::parent] = components.at(n - 2);
    request[keys::grandParent] = components.at(n - 3);
    request[keys::greatGrandParent] = components.at(n - 4);
    return request;
}

void zeplink::showResultsToUser(const QList<QVariantMap>& records, const Reveal& reveal)
{
    if (records.isEmpty()) {
        qCInfo(lcLinks, "tell user nothing found");
        return;
    }
    const QString path = records.first().value(keys::url).toUrl().toLocalFile();
    qCInfo(lcLinks, "best match %s", qUtf8Printable(path));
    if (reveal)
        reveal({path});
}

zeplink::Reveal zeplink::systemReveal()
{
    return [](const QStringList& paths) { workspace::revealInFileManager(paths); };
}
