#include "utils/ConditionLog.h"

#include <QMutexLocker>

namespace {

// Keys of conditions that hold; beyond this many the set starts afresh, at the cost of a
// repeated line, so that it never grows without end.
constexpr qsizetype kMaxHoldingConditions = 4096;

} // namespace

bool ConditionLog::begins(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (m_holding.contains(key))
        return false;
    if (m_holding.size() >= kMaxHoldingConditions)
        m_holding.clear();
    m_holding.insert(key);
    return true;
}

void ConditionLog::ends(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_holding.remove(key);
}
