#include "service/ExchangeScheduler.h"

#include <algorithm>

ExchangeScheduler::ExchangeScheduler(int maxInFlight) : m_maxInFlight(std::max(1, maxInFlight)) {}

void ExchangeScheduler::submit(Kind kind, const QString& storageRoot, Start start)
{
    if (kind == Kind::Poll) {
        const auto waiting = std::find_if(m_polls.begin(), m_polls.end(), [&](const Waiting& poll) {
            return poll.storageRoot == storageRoot;
        });
        if (waiting != m_polls.end())
            waiting->start = std::move(start); // the latest sessions, in the earlier place
        else
            m_polls.push_back({storageRoot, std::move(start)});
    } else {
        m_results.push_back({storageRoot, std::move(start)});
    }
    startWaiting();
}

void ExchangeScheduler::finished(Kind kind)
{
    --m_inFlight;
    if (kind == Kind::Poll)
        --m_pollsInFlight;
    startWaiting();
}

bool ExchangeScheduler::hasSlotFor(Kind kind) const
{
    if (m_inFlight >= m_maxInFlight)
        return false;
    // One slot stays for the other kind (with a single slot, both share it).
    const int kindLimit = std::max(1, m_maxInFlight - 1);
    const int ofKind = kind == Kind::Poll ? m_pollsInFlight : m_inFlight - m_pollsInFlight;
    return ofKind < kindLimit;
}

void ExchangeScheduler::startWaiting()
{
    // A start may end its exchange at once and so come back here: the loop already running
    // picks up the freed slot.
    if (m_starting)
        return;
    m_starting = true;
    for (;;) {
        std::deque<Waiting>* queue = nullptr;
        if (!m_results.empty() && hasSlotFor(Kind::Result))
            queue = &m_results;
        else if (!m_polls.empty() && hasSlotFor(Kind::Poll))
            queue = &m_polls;
        if (!queue)
            break;
        const Start start = std::move(queue->front().start);
        queue->pop_front();
        ++m_inFlight;
        if (queue == &m_polls)
            ++m_pollsInFlight;
        start();
    }
    m_starting = false;
}
