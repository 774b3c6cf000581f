// The request service: the poll and stale-session timers, activity tracking and the
// exchange of each storage root with the request server.
#include "service/RequestCycle.h"

#include "platform/notifications/NotificationCenter.h"
#include "search/UploadsMatchCache.h"
#include "service/Exchange.h"
#include "service/ServiceNotifications.h"
#include "storage/StorageRoots.h"
#include "utils/Clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>

namespace {

const int kPollIntervalMs = 1000;
const int kStaleSessionIntervalMs = 60 * 1000;
// A session found after this long without any announces that the user came online.
const double kCameOnlineAfterSeconds = 20.0;
// The service counts as active this long after a session was last found.
const double kActiveForSeconds = 60.0;

std::atomic<bool> gDoneThis{false};
// Wall-clock seconds of the last moment a session was found in any storage root; 0 until
// then. Written from the main thread and from run-queue threads.
std::atomic<double> gLastSessionActive{0.0};

// Its address stands for the vt_Searcher class as the object of notifications.
const char kSearcherClassTag = 0;

void startRepeatingTimer(const char* name, int intervalMs, void (*tick)())
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, tick);
    timer->start();
}

} // namespace

const void* searcherClassObject()
{
    return &kSearcherClassTag;
}

void service::initializeThings()
{
    if (gDoneThis.exchange(true))
        return;
    startRepeatingTimer("vantree.service.staleSessionTimer", kStaleSessionIntervalMs,
                        checkForUserHungUp);
    startRepeatingTimer("vantree.service.pollTimer", kPollIntervalMs,
                        postResultAndGetMoreRequestsTimer);
    search::refreshMatchedFilesCache(false);
}

void service::postResultAndGetMoreRequestsTimer()
{
    // One poll per root and tick; a poll that finds no free slot waits, and a later one
    // takes its place (sendExchange).
    for (const QString& storageRoot : storage::storageFoldersDropBoxGDriveEtc())
        postResultAndGetMoreRequests(std::nullopt, storageRoot, std::nullopt);
}

void service::postResultAndGetMoreRequests(const std::optional<QJsonObject>& result,
                                           const QString& inStorage,
                                           const std::optional<QByteArray>& rawData)
{
    if (isNeverPosted(result))
        return;
    // Without a live session the root is not polled, and a late result is dropped.
    const std::optional<SessionTable> sessions = isUserActivelyUsingUs(inStorage);
    if (!sessions)
        return;
    sendExchange(exchangePostFor(result, sessions->keys(), rawData), inStorage);
}

std::optional<service::SessionTable> service::isUserActivelyUsingUs(const QString& storageRoot)
{
    std::optional<SessionTable> sessions = get_sessions(storageRoot, false);
    if (!sessions)
        return std::nullopt;
    const double now = Clock::now();
    // One atomic swap, so two threads finding sessions at once announce it only once.
    const double previous = gLastSessionActive.exchange(now);
    if (now - previous > kCameOnlineAfterSeconds)
        NotificationCenter::post(QLatin1String(kUserCameOnlineNotification), searcherClassObject());
    return sessions;
}

bool service::sActive()
{
    return Clock::now() - gLastSessionActive.load() <= kActiveForSeconds;
}

QString service::statusString()
{
    return sActive() ? QStringLiteral("active") : QStringLiteral("idle");
}
