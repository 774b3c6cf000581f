// The pool's side of a worker that misbehaves: a script stands in for the worker and
// answers one job wrongly. Each costs the worker, is logged, and the job fails; the pool
// then serves the next job with a fresh worker.
#include "preview/PreviewPool.h"

#include "tests/support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace preview;

namespace {

// A stand-in worker: a shell script that reads nothing and writes the given reply on the
// socket at descriptor 3, then keeps the socket open for a while.
QString fakeWorker(const QTemporaryDir& folder, const QByteArray& reply)
{
    const QString path = folder.filePath(QStringLiteral("worker"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '" + reply + "' >&3\nexec sleep 30\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(PreviewPool, AWorkerThatAnswersWronglyIsReplacedAndTheJobFails)
{
    struct Case
    {
        const char* name;
        QByteArray reply; // printf text
        const char* logged;
    };
    const Case cases[] = {
        // A header announcing four gigabytes: refused before anything is allocated.
        {"oversized", "VTPV\\000\\001\\005\\000\\377\\377\\377\\377", "broke the protocol"},
        {"another kind", "VTPV\\000\\001\\004\\000\\000\\000\\000\\000", "broke the protocol"},
        {"not the protocol", "hello world!", "broke the protocol"},
        {"silent", "", "took longer than 0.3 s; killed and replaced"},
    };
    for (const Case& test : cases) {
        QTemporaryDir folder;
        LogCapture log;
        WorkerPool pool(fakeWorker(folder, test.reply), 1, std::chrono::milliseconds(300));
        const JobResult result = pool.run({JobKind::ImageSize, {}, {0}});
        EXPECT_EQ(result.outcome, JobResult::Outcome::Failed) << test.name;
        EXPECT_TRUE(log.messages().filter(QLatin1String(test.logged)).size() == 1)
            << test.name << ": " << log.messages().join(QLatin1Char('\n')).toStdString();
        // The replacement is running.
        EXPECT_EQ(pool.workerIds().size(), 1u) << test.name;
    }
}

TEST(PreviewPool, AMissingWorkerLeavesJobsUnansweredAndIsLoggedOnce)
{
    LogCapture log;
    WorkerPool pool(QStringLiteral("/nonexistent/vantree-preview"), 2, std::chrono::seconds(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pool.run({JobKind::ImageSize, {}, {0}}).outcome, JobResult::Outcome::Unavailable);
    EXPECT_EQ(log.messages().filter(QLatin1String("Preview worker not started")).size(), 1);
}
