// When each exchange with the request server goes out.
#pragma once

#include <QString>
#include <deque>
#include <functional>

// Keeps the exchanges in flight at or below a limit, the network manager's connections to
// the one request server, so that no exchange waits inside the manager while its time
// limits already run. Waiting results go before waiting polls, and each kind may hold every
// slot but one, so a burst of results cannot hold back polling and polls that hang cannot
// hold back results. A root has at most one poll waiting: a later poll takes its place.
// Main thread only.
class ExchangeScheduler
{
public:
    enum class Kind
    {
        Poll,
        Result
    };
    using Start = std::function<void()>;

    explicit ExchangeScheduler(int maxInFlight);

    // Starts the exchange at once when a slot is free for its kind, else keeps it waiting.
    void submit(Kind kind, const QString& storageRoot, Start start);
    // An exchange of this kind has ended: its slot goes to the next waiting exchange.
    void finished(Kind kind);

private:
    struct Waiting
    {
        QString storageRoot;
        Start start;
    };

    bool hasSlotFor(Kind kind) const;
    void startWaiting();

    const int m_maxInFlight;
    int m_inFlight = 0;
    int m_pollsInFlight = 0;
    std::deque<Waiting> m_results;
    std::deque<Waiting> m_polls;
    bool m_starting = false;
};
