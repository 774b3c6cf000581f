// When each exchange with the request server goes out.
#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <functional>

// Keeps the exchanges in flight at or below a limit, the network manager's connections to
// the one request server, so that no exchange waits inside the manager while its time
// limits already run. Waiting results go before waiting polls, and each kind may hold every
// slot but one, so a burst of results cannot hold back polling and polls that hang cannot
// hold back results. A root has at most one poll waiting: a later poll takes its place. A
// root may also have a limit of its own: a request server that holds an idle exchange until
// it has work keeps one exchange of the root open, and a second one lets a result through
// meanwhile, so two are enough however many results are ready at once. Within that limit
// polls leave a slot to results, and results go first.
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

    // No limit of a root's own when maxInFlightPerRoot is 0.
    explicit ExchangeScheduler(int maxInFlight, int maxInFlightPerRoot = 0);

    // Starts the exchange at once when a slot is free for its kind, else keeps it waiting.
    void submit(Kind kind, const QString& storageRoot, Start start);
    // An exchange of this kind and root has ended: its slot goes to the next waiting exchange.
    void finished(Kind kind, const QString& storageRoot);

private:
    struct Waiting
    {
        QString storageRoot;
        Start start;
    };

    bool hasSlotFor(Kind kind) const;
    bool rootHasSlot(Kind kind, const QString& storageRoot) const;
    // The first exchange of the queue whose root has a slot for it, or the queue's end.
    std::deque<Waiting>::iterator nextStartable(Kind kind, std::deque<Waiting>& queue);
    void startWaiting();

    const int m_maxInFlight;
    const int m_maxInFlightPerRoot;
    int m_inFlight = 0;
    int m_pollsInFlight = 0;
    struct RootInFlight
    {
        int exchanges = 0;
        int polls = 0;
    };
    QHash<QString, RootInFlight> m_inFlightByRoot;
    std::deque<Waiting> m_results;
    std::deque<Waiting> m_polls;
    bool m_starting = false;
};
