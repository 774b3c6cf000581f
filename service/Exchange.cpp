#include "service/Exchange.h"

#include "service/RequestCycle.h"
#include "service/RequestEncryption.h"
#include "service/RunQueue.h"
#include "service/ServiceLog.h"
#include "storage/ComputerIdentity.h"
#include "utils/AgentSettings.h"
#include "utils/JsonFiles.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

using Kind = ExchangeScheduler::Kind;

// Replies handled at the same time; decrypting and queueing a reply's requests is quick.
constexpr int kReplyThreadCount = 4;
// The network manager opens at most this many HTTP/1.1 connections to one host, and every
// exchange goes to the one request server.
constexpr int kConnectionsPerHost = 6;
// Exchanges of one storage root in flight at once: one that the server holds until it has
// work, and one that brings a result meanwhile.
constexpr int kExchangesPerRoot = 2;
// The largest reply body kept; a reply of requests is a few kilobytes, ten thousand
// requests about a megabyte.
constexpr qint64 kMaxReplyBytes = 64 * 1024 * 1024;
// What the network manager holds of a reply before it waits for the body to be taken out.
constexpr qint64 kReplyReadBufferBytes = 1024 * 1024;
// A result's posts in all, and the pause before the first repeat (doubled for each later).
constexpr int kResultPostAttempts = 4;
constexpr int kFirstRepeatPauseMs = 2000;

// One post of an exchange: a result is posted again after a transport failure.
struct Attempt
{
    ExchangePost post;
    QString storageRoot;
    int number = 1;
};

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

QString sessionsEnvelope(const QStringList& sessionNames)
{
    return jsonfiles::base64URLSafeZlibJSON(QJsonArray::fromStringList(sessionNames))
        .value_or(QString());
}

// The one network manager of the process. Main thread only: it is created there and every
// exchange starts there.
QNetworkAccessManager& networkManager()
{
    static QNetworkAccessManager* const manager =
        new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// Main thread only, like the network manager whose connections it shares out.
ExchangeScheduler& scheduler()
{
    static ExchangeScheduler exchanges(kConnectionsPerHost, kExchangesPerRoot);
    return exchanges;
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

// True when no complete response was read: the connection failed, broke off, stalled or
// was cut off here (the time limits and the body cap end a reply with
// OperationCanceledError). HTTP error statuses are not failures here: their bodies are used
// like any other.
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
    service::runRequests(document.object().value(QLatin1String("requests")));
}

// True, with a log line, for a reply body of more bytes than are kept.
bool isOverCap(qint64 bytes)
{
    if (bytes <= kMaxReplyBytes)
        return false;
    qCInfo(lcService, "Exchange cut off: its reply holds more than %lld bytes",
           static_cast<long long>(kMaxReplyBytes));
    return true;
}

void submit(Attempt attempt);

// Main thread: a result whose post failed goes again after a pause, with the sessions its
// root has then; it is dropped when the root has none left, or after its last attempt.
void postAgainLater(Attempt attempt)
{
    if (attempt.number >= kResultPostAttempts) {
        qCInfo(lcService, "Result given up after %d failed posts", attempt.number);
        return;
    }
    const int pauseMs = kFirstRepeatPauseMs << (attempt.number - 1);
    ++attempt.number;
    QTimer::singleShot(pauseMs, QCoreApplication::instance(), [attempt]() mutable {
        const std::optional<service::SessionTable> sessions =
            service::isUserActivelyUsingUs(attempt.storageRoot);
        if (!sessions)
            return;
        for (auto& [key, value] : attempt.post.fields) {
            if (key == QLatin1String("os_sessions"))
                value = sessionsEnvelope(sessions->keys());
        }
        submit(std::move(attempt));
    });
}

// The body of a reply as it comes in, kept in the pieces read so that it never needs to be
// copied while it grows.
struct ReplyBody
{
    QByteArrayList pieces;
    qint64 size = 0;

    // Takes in what the reply has; false (and nothing kept) once the body is over the cap.
    bool take(QNetworkReply* reply)
    {
        QByteArray piece = reply->readAll();
        size += piece.size();
        if (isOverCap(size)) {
            pieces.clear();
            return false;
        }
        pieces.append(std::move(piece));
        return true;
    }
};

// Main thread: the reply has finished, successfully or not.
void finishExchange(QNetworkReply* reply, const Attempt& attempt, ReplyBody& body)
{
    reply->deleteLater();
    const QNetworkReply::NetworkError error = reply->error();
    // After a failed TLS handshake the manager's cached connections keep failing.
    if (error == QNetworkReply::SslHandshakeFailedError)
        networkManager().clearConnectionCache();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool failed = isTransportFailure(error, status.isValid()) || !body.take(reply);
    scheduler().finished(attempt.post.kind, attempt.storageRoot);
    if (failed) {
        logExchangeError(0);
        if (attempt.post.kind == Kind::Result)
            postAgainLater(attempt);
        return;
    }
    replyThreads().start([body = body.pieces.join(), statusCode = status.toInt()] {
        handleReplyBody(body, statusCode);
    });
}

// Main thread: posts the body once the exchange has its slot, so both time limits count
// from the moment it really starts. The transfer timeout is an inactivity limit, restarted
// whenever bytes move; the deadline ends even a live exchange; a body over the cap, announced
// or received, ends the exchange.
void startExchange(const Attempt& attempt)
{
    QNetworkRequest request(attempt.post.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(AgentSettings::exchangeTimeoutSeconds() * 1000);
    QNetworkReply* reply = networkManager().post(request, formEncodedBody(attempt.post.fields));

    // The network thread stops reading from the server while this much of the reply waits
    // here, so a fast sender cannot pile up the body in memory, nor keep that thread too
    // busy to see the reply cut off. The limit is only passed on once the request is under
    // way: set earlier, it is lost.
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
                     [reply] { reply->setReadBufferSize(kReplyReadBufferBytes); });

    const int deadlineSeconds = AgentSettings::exchangeDeadlineSeconds();
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, deadlineSeconds] {
        qCInfo(lcService, "Exchange cut off at its deadline of %d s", deadlineSeconds);
        reply->abort();
    });
    deadline->start(deadlineSeconds * 1000);

    auto body = std::make_shared<ReplyBody>();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (isOverCap(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()))
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        if (!body->take(reply))
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, deadline, attempt, body] {
        deadline->stop();
        finishExchange(reply, attempt, *body);
    });
}

// Main thread: the attempt waits for its slot.
void submit(Attempt attempt)
{
    const Kind kind = attempt.post.kind;
    const QString storageRoot = attempt.storageRoot;
    scheduler().submit(kind, storageRoot,
                       [attempt = std::move(attempt)] { startExchange(attempt); });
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
                {QStringLiteral("result_encrypted"), service::encryptResult(*result, rawData)});
            endpoint += QStringLiteral("_encrypted");
        } else if (const auto envelope = jsonfiles::base64URLSafeZlibJSON(*result)) {
            fields.append({QStringLiteral("result"), *envelope});
        }
    }
    fields.append({QStringLiteral("computer_id"), storage::getComputerUUID()});
    fields.append({QStringLiteral("os_sessions"), sessionsEnvelope(sessionNames)});
    return {QUrl(endpoint), fields, result ? Kind::Result : Kind::Poll};
}

void sendExchange(const ExchangePost& post, const QString& storageRoot)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Runs at once on the main thread, else is queued to it.
    QMetaObject::invokeMethod(
        application, [attempt = Attempt{post, storageRoot}] { submit(attempt); },
        Qt::AutoConnection);
}
