#include "service/RunQueue.h"

#include "service/vt_Searcher.h"

#include <QJsonArray>
#include <QThreadPool>

namespace {

const int kMaxConcurrentOperations = 4;
const int kSearchPriority = 8;
const int kNormalPriority = 0;

} // namespace

int queuePriorityForRequestType(const QString& requestType)
{
    return requestType == QLatin1String("search") ? kSearchPriority : kNormalPriority;
}

QThreadPool* service::opQ()
{
    // A function-local static is initialised exactly once even when several threads ask
    // first at the same time. The pool lives as long as the process: operations may still
    // be posting when static destructors would run.
    static QThreadPool* const queue = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(kMaxConcurrentOperations);
        return pool;
    }();
    return queue;
}

void service::runRequests(const QJsonValue& requests)
{
    // Anything but an array (missing, null, an object) means no work.
    const QJsonArray elements = requests.toArray();
    for (const QJsonValue& element : elements) {
        if (!element.isObject())
            continue;
        QJsonObject request = element.toObject();
        // Only decryption may vouch that a request arrived encrypted, and ask for an
        // encrypted reply.
        request.remove(QLatin1String("request_decrypted_ok"));
        request.remove(QLatin1String("encrypt_reply"));
        auto* operation = new vt_Searcher;
        operation->setTheRequest(request);
        const QString typeKey = QStringLiteral("request_type");
        if (request.value(typeKey).toString() == QLatin1String("encrypted"))
            operation->decryptRequest(); // may replace the type with the decrypted one
        const QString requestType = operation->theRequest().value(typeKey).toString();
        opQ()->start(operation, queuePriorityForRequestType(requestType));
    }
}
