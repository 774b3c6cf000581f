// One exchange with the request server: what is posted for a storage root, and the HTTP
// round trip that posts it and runs the requests of the reply.
#pragma once

#include "service/ExchangeScheduler.h"
#include "service/FormEncoding.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <optional>

// The URL and form fields of one exchange, and whether it posts a result or only polls.
struct ExchangePost
{
    QUrl url;
    FormFields fields;
    ExchangeScheduler::Kind kind = ExchangeScheduler::Kind::Poll;
};

// True when the result must not be posted at all (its `dont_post` is true).
bool isNeverPosted(const std::optional<QJsonObject>& result);

// The post for a storage root whose sessions are sessionNames, carrying the result when
// there is one: in a payload envelope as `result` to base + "/result", or, when the result
// asks for an encrypted reply, as `result_encrypted` (with `cache_key` and `lifetime`
// copied through) to base + "/result_encrypted". A result that cannot be written as JSON
// is left out. Always adds `computer_id` and `os_sessions`.
ExchangePost exchangePostFor(const std::optional<QJsonObject>& result,
                             const QStringList& sessionNames,
                             const std::optional<QByteArray>& rawData);

// Sends the post for the storage root and returns at once; may be called from any thread.
// On the main thread, where the network manager lives, the exchange waits for a free slot
// (ExchangeScheduler). The reply body is parsed on a background thread and its `requests`
// handed to service::runRequests. A transport failure or a body that is not a JSON
// object logs "Error status code: %d\n" on the main thread, with the HTTP status or 0 when
// no complete response was read. Transport failures are: no connection, a connection that
// breaks off, exchangeTimeoutSeconds without bytes moving, exchangeDeadlineSeconds in all,
// or a reply body over 64 MB. A result whose exchange failed on the transport is posted
// again a few times, after growing pauses, while its root still has sessions; a poll is
// not (the next tick polls).
void sendExchange(const ExchangePost& post, const QString& storageRoot);
