#include "service/ExchangeScheduler.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Kind = ExchangeScheduler::Kind;

// A scheduler whose exchanges record their name when they start.
class ExchangeSchedulerTest : public ::testing::Test
{
protected:
    void submit(ExchangeScheduler& scheduler, Kind kind, const QString& root, const QString& name)
    {
        scheduler.submit(kind, root, [this, name] { m_started << name; });
    }
    void result(ExchangeScheduler& scheduler, const QString& name)
    {
        submit(scheduler, Kind::Result, QStringLiteral("/root"), name);
    }
    void poll(ExchangeScheduler& scheduler, const QString& root, const QString& name)
    {
        submit(scheduler, Kind::Poll, root, name);
    }

    QStringList m_started;
};

TEST_F(ExchangeSchedulerTest, NoMoreThanTheLimitInFlightAndWaitingResultsGoFirst)
{
    ExchangeScheduler scheduler(3);
    poll(scheduler, "/a", "poll a");
    poll(scheduler, "/b", "poll b");
    poll(scheduler, "/c", "poll c"); // polls may not take the last slot
    result(scheduler, "r1");
    result(scheduler, "r2"); // every slot taken
    EXPECT_EQ(m_started, QStringList({"poll a", "poll b", "r1"}));

    scheduler.finished(Kind::Poll, QStringLiteral("/a"));
    EXPECT_EQ(m_started, QStringList({"poll a", "poll b", "r1", "r2"}));
    scheduler.finished(Kind::Result, QStringLiteral("/root"));
    EXPECT_EQ(m_started, QStringList({"poll a", "poll b", "r1", "r2", "poll c"}));
    scheduler.finished(Kind::Result, QStringLiteral("/root"));
    result(scheduler, "r3");
    EXPECT_EQ(m_started.last(), QStringLiteral("r3"));
}

TEST_F(ExchangeSchedulerTest, ResultsLeaveASlotForPolls)
{
    ExchangeScheduler scheduler(3);
    for (const char* name : {"r1", "r2", "r3", "r4"})
        result(scheduler, name);
    poll(scheduler, "/a", "poll a");
    EXPECT_EQ(m_started, QStringList({"r1", "r2", "poll a"}));

    // While a poll waits, a freed slot still goes to the waiting results in their order.
    poll(scheduler, "/b", "poll b");
    scheduler.finished(Kind::Result, QStringLiteral("/root"));
    scheduler.finished(Kind::Poll, QStringLiteral("/a"));
    EXPECT_EQ(m_started, QStringList({"r1", "r2", "poll a", "r3", "poll b"}));
    scheduler.finished(Kind::Result, QStringLiteral("/root"));
    EXPECT_EQ(m_started.last(), QStringLiteral("r4"));
}

TEST_F(ExchangeSchedulerTest, ARootHasOneWaitingPollTheLatest)
{
    ExchangeScheduler scheduler(1);
    result(scheduler, "r1");
    poll(scheduler, "/a", "poll a, first tick");
    poll(scheduler, "/b", "poll b");
    poll(scheduler, "/a", "poll a, second tick");

    scheduler.finished(Kind::Result, QStringLiteral("/root"));
    scheduler.finished(Kind::Poll, QStringLiteral("/a"));
    scheduler.finished(Kind::Poll, QStringLiteral("/b"));
    EXPECT_EQ(m_started, QStringList({"r1", "poll a, second tick", "poll b"}));
    scheduler.finished(Kind::Poll, QStringLiteral("/b")); // nothing waits any more
    EXPECT_EQ(m_started.size(), 3);
}

TEST_F(ExchangeSchedulerTest, AnExchangeThatEndsAsItStartsFreesItsSlot)
{
    ExchangeScheduler scheduler(1);
    const auto endsAtOnce = [&](const QString& name) {
        scheduler.submit(Kind::Result, QStringLiteral("/root"), [&, name] {
            m_started << name;
            scheduler.finished(Kind::Result, QStringLiteral("/root"));
        });
    };
    result(scheduler, "r1"); // holds the slot
    endsAtOnce("r2");
    endsAtOnce("r3");
    result(scheduler, "r4");
    EXPECT_EQ(m_started, QStringList({"r1"}));

    scheduler.finished(Kind::Result, QStringLiteral("/root"));
    EXPECT_EQ(m_started, QStringList({"r1", "r2", "r3", "r4"}));
    // r4 holds the one slot.
    result(scheduler, "r5");
    EXPECT_EQ(m_started.size(), 4);
}

TEST_F(ExchangeSchedulerTest, ARootKeepsToItsOwnLimitWhereItsPollsLeaveASlotToResults)
{
    ExchangeScheduler scheduler(6, 2);
    poll(scheduler, "/root", "poll root"); // held by the server until it has work
    poll(scheduler, "/a", "poll a");
    result(scheduler, "r1");
    result(scheduler, "r2");                      // "/root" holds its two
    poll(scheduler, "/a", "poll a, second tick"); // "/a" has one poll in flight already
    submit(scheduler, Kind::Result, "/a", "a1");
    EXPECT_EQ(m_started, QStringList({"poll root", "poll a", "r1", "a1"}));

    // A freed slot of a root goes to that root's waiting results first, then to its poll,
    // and results may hold both of a root's slots.
    scheduler.finished(Kind::Poll, QStringLiteral("/root"));
    EXPECT_EQ(m_started.last(), QStringLiteral("r2"));
    poll(scheduler, "/root", "poll root, second tick");
    scheduler.finished(Kind::Result, QStringLiteral("/a"));
    EXPECT_EQ(m_started.last(), QStringLiteral("r2"));
    scheduler.finished(Kind::Poll, QStringLiteral("/a"));
    EXPECT_EQ(m_started.last(), QStringLiteral("poll a, second tick"));
    scheduler.finished(Kind::Result, QStringLiteral("/root"));
    EXPECT_EQ(m_started.last(), QStringLiteral("poll root, second tick"));
}

} // namespace
