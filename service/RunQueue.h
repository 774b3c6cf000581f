// The run queue of request operations and their priorities on it.
#pragma once

#include <QJsonValue>
#include <QString>

class QThreadPool;

// The run-queue priority of a request type: searches go ahead of every other waiting
// request (8, "very high"); everything else runs at normal priority (0).
int queuePriorityForRequestType(const QString& requestType);

namespace service {

// Turns every request object of the array into a queued request operation.
void runRequests(const QJsonValue& requests);
// The run queue: at most 4 operations at once, higher priority first.
QThreadPool* opQ();

} // namespace service
