// Remembers which conditions have been logged and still hold, so that a condition met on
// every tick (an oversized file read each second, a sessions folder holding too many files)
// writes one log line until it ends.
#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

class ConditionLog
{
public:
    // True when the condition did not hold yet: the caller logs it now. Later calls answer
    // false until ends() is called for the same key.
    bool begins(const QString& key);
    // The condition no longer holds; when it comes back it is logged again.
    void ends(const QString& key);

private:
    QMutex m_mutex;
    QSet<QString> m_holding;
};
