#include "tests/support/LogCapture.h"

#include <atomic>

namespace {

std::atomic<LogCapture*> gActive{nullptr};

} // namespace

LogCapture::LogCapture()
{
    gActive.store(this);
    m_previous = qInstallMessageHandler(&LogCapture::record);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    gActive.store(nullptr);
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

qsizetype LogCapture::count(const QString& text) const
{
    return messages().count(text);
}

void LogCapture::record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    LogCapture* capture = gActive.load();
    if (!capture)
        return;
    QMutexLocker lock(&capture->m_mutex);
    capture->m_messages.append(message);
}
