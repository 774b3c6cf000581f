#include "service/RunQueue.h"

#include "service/vt_Searcher.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// Records its name when the queue starts it, then returns.
class RecordingTask : public QRunnable
{
public:
    RecordingTask(QString name, QMutex& mutex, QStringList& started)
        : m_name(std::move(name)), m_mutex(mutex), m_started(started)
    {}
    void run() override
    {
        QMutexLocker lock(&m_mutex);
        m_started << m_name;
    }

private:
    QString m_name;
    QMutex& m_mutex;
    QStringList& m_started;
};

TEST(RunQueue, SearchesStartBeforeEarlierWaitingRequestsAndEqualPrioritiesKeepTheirOrder)
{
    QThreadPool* queue = vt_Searcher::opQ();
    ASSERT_EQ(queue, vt_Searcher::opQ());

    // Four running operations hold every slot of the queue until released.
    QSemaphore running, release;
    for (int index = 0; index < 4; ++index) {
        queue->start(
            [&] {
                running.release();
                release.acquire();
            },
            queuePriorityForRequestType(QStringLiteral("thumb")));
    }
    running.acquire(4);

    QMutex mutex;
    QStringList started;
    const QStringList arrivals = {"thumb", "preview", "thumb", "search", "info", "search"};
    for (qsizetype index = 0; index < arrivals.size(); ++index) {
        const QString name = arrivals[index] + QString::number(index);
        queue->start(new RecordingTask(name, mutex, started),
                     queuePriorityForRequestType(arrivals[index]));
    }
    {
        QMutexLocker lock(&mutex);
        EXPECT_TRUE(started.isEmpty()) << "a fifth operation ran while four were running";
    }

    // One freed slot runs the waiting operations one after another, in queue order.
    release.release(1);
    const QDeadlineTimer deadline(10000);
    for (;;) {
        QMutexLocker lock(&mutex);
        if (started.size() == arrivals.size() || deadline.hasExpired())
            break;
        lock.unlock();
        QThread::msleep(5);
    }
    release.release(3);
    queue->waitForDone();

    EXPECT_EQ(started,
              QStringList({"search3", "search5", "thumb0", "preview1", "thumb2", "info4"}));
}

} // namespace
