#include "service/ExchangeScheduler.h"

#include <algorithm>

ExchangeScheduler::ExchangeScheduler(int maxInFlight, int maxInFlightPerRoot)
    : m_maxInFlight(std::max(1, maxInFlight)), m_maxInFlightPerRoot(std::max(0, maxInFlightPerRoot))
{}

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

void ExchangeScheduler::finished(Kind kind, const QString& storageRoot)
{
    m_inFlight = std::max(0, m_inFlight - 1);
    if (kind == Kind::Poll)
        m_pollsInFlight = std::max(0, m_pollsInFlight - 1);
    const auto ofRoot = m_inFlightByRoot.find(storageRoot);
    if (ofRoot != m_inFlightByRoot.end()) {
        if (kind == Kind::Poll)
            --ofRoot->polls;
        if (--ofRoot->exchanges <= 0)
            m_inFlightByRoot.erase(ofRoot);
    }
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

bool ExchangeScheduler::rootHasSlot(Kind kind, const QString& storageRoot) const
{
    if (m_maxInFlightPerRoot == 0)
        return true;
    const RootInFlight inFlight = m_inFlightByRoot.value(storageRoot);
    if (inFlight.exchanges >= m_maxInFlightPerRoot)
        return false;
    return kind == Kind::Result || inFlight.polls < std::max(1, m_maxInFlightPerRoot - 1);
}

std::deque<ExchangeScheduler::Waiting>::iterator
ExchangeScheduler::nextStartable(Kind kind, std::deque<Waiting>& queue)
{
    return std::find_if(queue.begin(), queue.end(), [&](const Waiting& waiting) {
        return rootHasSlot(kind, waiting.storageRoot);
    });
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
        auto next = m_results.end();
        if (hasSlotFor(Kind::Result) &&
            (next = nextStartable(Kind::Result, m_results)) != m_results.end()) {
            queue = &m_results;
        } else if (hasSlotFor(Kind::Poll) &&
                   (next = nextStartable(Kind::Poll, m_polls)) != m_polls.end()) {
            queue = &m_polls;
        }
        if (!queue)
            break;
        const Start start = std::move(next->start);
        RootInFlight& ofRoot = m_inFlightByRoot[next->storageRoot];
        ++ofRoot.exchanges;
        ++m_inFlight;
        if (queue == &m_polls) {
            ++ofRoot.polls;
            ++m_pollsInFlight;
        }
        queue->erase(next);
        start();
    }
    m_starting = false;
}
