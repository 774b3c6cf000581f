// Records the messages logged while the object lives, so a test can check the log lines a
// piece of code writes.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every message logged so far, in order.
    QStringList messages() const;
    // How many logged messages equal text exactly.
    qsizetype count(const QString& text) const;

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};
