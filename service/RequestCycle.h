// The request service: the poll and stale-session timers, activity tracking and the
// exchange of each storage root with the request server.
#pragma once

#include "service/SessionFiles.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace service {

// Starts the service once: the poll tick (1 s), the stale-session tick (60 s) and a refresh
// of the uploads match caches. Later calls do nothing. Main thread.
void initializeThings();
// The poll tick: one exchange for every storage root.
void postResultAndGetMoreRequestsTimer();
// One exchange with the request server for the storage root; result and rawData are
// optional.
void postResultAndGetMoreRequests(const std::optional<QJsonObject>& result,
                                  const QString& inStorage,
                                  const std::optional<QByteArray>& rawData);
// The root's session table, recording activity; nothing when it has no sessions.
std::optional<SessionTable> isUserActivelyUsingUs(const QString& storageRoot);
// True when a session was found within the last 60 seconds.
bool sActive();
// "active" or "idle".
QString statusString();

} // namespace service
