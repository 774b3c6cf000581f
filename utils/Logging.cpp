#include "utils/Logging.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <syslog.h>

Q_LOGGING_CATEGORY(lcUtils, "vantree.utils")

namespace {

std::atomic<bool> gToStderr{false};
std::mutex gStderrMutex;

int syslogPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return LOG_DEBUG;
    case QtInfoMsg:
        return LOG_INFO;
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_ERR;
    case QtFatalMsg:
        return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void messageSink(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const QByteArray text = message.toUtf8();
    syslog(syslogPriority(type), "%s", text.constData());
    if (gToStderr.load(std::memory_order_relaxed)) {
        // One write per line, so lines of concurrent threads never interleave.
        std::lock_guard lock(gStderrMutex);
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        if (!text.endsWith('\n'))
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

} // namespace

namespace vtlog {

void install(bool toStderr)
{
    gToStderr.store(toStderr);
    openlog("vantree", LOG_PID, LOG_USER);
    qInstallMessageHandler(messageSink);
}

bool writesToStderr()
{
    return gToStderr.load();
}

} // namespace vtlog
