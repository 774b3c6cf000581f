#include "service/Exchange.h"

#include "service/vt_Searcher.h"
#include "utils/AgentSettings.h"
#include "utils/Logging.h"
#include "utils/vt_FileUtils.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>

namespace {

// Replies handled at the same time; decrypting and queueing a reply's requests is quick.
constexpr int kReplyThreadCount = 4;

// True for the booleans of a result: true, or a non-zero number. Absent reads as false.
bool isTrue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    return value.isDouble() && value.toDouble() != 0.0;
}

// A copied-through value as form text: a text as it is, a number as its decimal text.
QString fieldText(const QJsonValue& value)
{
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// The one network manager of the process. Main thread only: it is created there and every
// exchange starts there.
QNetworkAccessManager& networkManager()
{
    static QNetworkAccessManager* const manager =
        new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// The threads that parse reply bodies and queue their requests. A pool of the service's
// own: the shared worker pool also runs uploads cache builds and link searches, which can
// hold all of its threads for minutes and would stall every reply behind them.
QThreadPool& replyThreads()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(kReplyThreadCount);
        return threads;
    }();
    return *pool;
}

void logExchangeError(int statusCode)
{
    qCInfo(lcService, "Error status code: %d\n", statusCode);
}

// True when no complete response was read: the connection failed, broke off or stalled
// (the inactivity limit ends a reply with OperationCanceledError). HTTP error statuses are
// not failures here: their bodies are used like any other.
bool isTransportFailure(QNetworkReply::NetworkError error, bool hasStatus)
{
    if (error == QNetworkReply::NoError)
        return false;
    // Below ContentAccessDenied lie the connection-level and proxy errors.
    return error < QNetworkReply::ContentAccessDenied || !hasStatus;
}

// Background thread: the reply's requests are queued; anything but a JSON object is an
// error, logged back on the main thread.
void handleReplyBody(const QByteArray& body, int statusCode)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application, [statusCode] { logExchangeError(statusCode); }, Qt::QueuedConnection);
        }
        return;
    }
    vt_Searcher::runRequests(document.object().value(QLatin1String("requests")));
}

// Main thread: the reply has finished, successfully or not.
void finishExchange(QNetworkReply* reply)
{
    reply->deleteLater();
    const QNetworkReply::NetworkError error = reply->error();
    // After a failed TLS handshake the manager's cached connections keep failing.
    if (error == QNetworkReply::SslHandshakeFailedError)
        networkManager().clearConnectionCache();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(error, status.isValid())) {
        logExchangeError(0);
        return;
    }
    replyThreads().start([body = reply->readAll(), statusCode = status.toInt()] {
        handleReplyBody(body, statusCode);
    });
}

// Main thread: posts the body. The transfer timeout is an inactivity limit, restarted
// whenever bytes move, so a slow but live exchange is never cut.
void startExchange(const QUrl& url, const QByteArray& body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(AgentSettings::exchangeTimeoutSeconds() * 1000);
    QNetworkReply* reply = networkManager().post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] { finishExchange(reply); });
}

} // namespace

bool isNeverPosted(const std::optional<QJsonObject>& result)
{
    return result && isTrue(result->value(QLatin1String("dont_post")));
}

ExchangePost exchangePostFor(const std::optional<QJsonObject>& result,
                             const QStringList& sessionNames,
                             const std::optional<QByteArray>& rawData)
{
    QString endpoint = AgentSettings::serverUrl() + QStringLiteral("/result");
    FormFields fields;
    if (result) {
        if (isTrue(result->value(QLatin1String("encrypt_reply")))) {
            for (const char* key : {"cache_key", "lifetime"}) {
                const QString name = QLatin1String(key);
                if (result->contains(name))
                    fields.append({name, fieldText(result->value(name))});
            }
            fields.append(
                {QStringLiteral("result_encrypted"), vt_Searcher::encryptResult(*result, rawData)});
            endpoint += QStringLiteral("_encrypted");
        } else if (const auto envelope = vt_FileUtils::base64URLSafeZlibJSON(*result)) {
            fields.append({QStringLiteral("result"), *envelope});
        }
    }
    fields.append({QStringLiteral("computer_id"), vt_FileUtils::getComputerUUID()});
    fields.append({QStringLiteral("os_sessions"),
                   vt_FileUtils::base64URLSafeZlibJSON(QJsonArray::fromStringList(sessionNames))
                       .value_or(QString())});
    return {QUrl(endpoint), fields};
}

void sendExchange(const ExchangePost& post)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Runs at once on the main thread, else is queued to it.
    QMetaObject::invokeMethod(
        application,
        [url = post.url, body = formEncodedBody(post.fields)] { startExchange(url, body); },
        Qt::AutoConnection);
}
