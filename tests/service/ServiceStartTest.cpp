#include "service/vt_Searcher.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QList<QTimer*> serviceTimers()
{
    QList<QTimer*> timers;
    for (QTimer* timer : QCoreApplication::instance()->findChildren<QTimer*>()) {
        if (timer->objectName().startsWith(QLatin1String("vantree.service.")))
            timers << timer;
    }
    return timers;
}

TEST(ServiceStart, StartsTheTwoRepeatingTimersOnceOnly)
{
    vt_Searcher::initializeThings();
    vt_Searcher::initializeThings();

    const QList<QTimer*> timers = serviceTimers();
    ASSERT_EQ(timers.size(), 2);
    QList<int> intervals;
    for (QTimer* timer : timers) {
        EXPECT_TRUE(timer->isActive());
        EXPECT_FALSE(timer->isSingleShot());
        EXPECT_EQ(timer->thread(), QCoreApplication::instance()->thread());
        intervals << timer->interval();
    }
    std::sort(intervals.begin(), intervals.end());
    EXPECT_EQ(intervals, QList<int>({1000, 60000}));
}

} // namespace
