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

// A stand-in worker: a shell script that reads nothing, writes the given reply on the
// socket at descriptor 3, then runs the last command.
QString fakeWorker(const QTemporaryDir& folder, const QByteArray& reply, const QByteArray& last)
{
    const QString path = folder.filePath(QStringLiteral("worker"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '" + reply + "' >&3\n" + last + "\n");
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
        QByteArray last;  // the script's last command
        // Long for the cases that answer at once, so that a slow start cannot make them a
        // time-out; short for the one that never answers.
        std::chrono::milliseconds limit;
        const char* logged;
    };
    const auto seconds = [](int count) { return std::chrono::milliseconds(count * 1000); };
    const Case cases[] = {
        // A header announcing four gigabytes: refused before anything is allocated.
        {"oversized", "VTPV\\000\\001\\005\\000\\377\\377\\377\\377", "exec sleep 30", seconds(60),
         "broke the protocol"},
        {"another kind", "VTPV\\000\\001\\004\\000\\000\\000\\000\\000", "exec sleep 30",
         seconds(60), "broke the protocol"},
        {"not the protocol", "hello world!", "exec sleep 30", seconds(60), "broke the protocol"},
        {"half a header", "VTPV\\000\\001", "exit 3", seconds(60), "ended (exit status 3)"},
        {"silent", "", "exec sleep 30", std::chrono::milliseconds(500),
         "took longer than 0.5 s; killed and replaced"},
    };
    for (const Case& test : cases) {
        QTemporaryDir folder;
        LogCapture log;
        WorkerPool pool(fakeWorker(folder, test.reply, test.last), 1, test.limit);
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
