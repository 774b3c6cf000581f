// One agent per user: handing arguments to the running agent over its local socket.
#include "app/SingleInstance.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// XDG_RUNTIME_DIR pointed at a private temporary folder while the object lives.
class RuntimeFolder
{
public:
    RuntimeFolder()
        : m_saved(qgetenv("XDG_RUNTIME_DIR")),
          m_hadValue(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~RuntimeFolder()
    {
        if (m_hadValue)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_hadValue;
};

// Hands the arguments over from another thread while this one runs the agent's loop.
bool handOverWhileServing(const QStringList& arguments)
{
    QFuture<bool> result =
        QtConcurrent::run([arguments] { return SingleInstance::handOver(arguments); });
    while (!result.isFinished())
        QTest::qWait(5);
    return result.result();
}

TEST(SingleInstanceTest, SocketLiesInThePrivateRuntimeFolder)
{
    RuntimeFolder runtime;
    EXPECT_EQ(SingleInstance::socketPath(), runtime.path() + QStringLiteral("/vantree.socket"));
}

TEST(SingleInstanceTest, NoRunningAgentMeansNoHandOver)
{
    RuntimeFolder runtime;
    EXPECT_FALSE(SingleInstance::handOver({QStringLiteral("zep://x")}, 500));
    // A socket file left behind by an agent that ended answers nobody.
    {
        SingleInstance gone;
        ASSERT_TRUE(gone.listen());
    }
    QFile stale(SingleInstance::socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_FALSE(SingleInstance::handOver({}, 500));

    SingleInstance agent;
    EXPECT_TRUE(agent.listen());
}

TEST(SingleInstanceTest, RunningAgentReceivesURLsAndAbsolutePaths)
{
    RuntimeFolder runtime;
    SingleInstance agent;
    ASSERT_TRUE(agent.listen());
    QList<QStringList> received;
    QObject::connect(&agent, &SingleInstance::argumentsReceived,
                     [&received](const QStringList& arguments) { received << arguments; });

    const QStringList arguments = {QStringLiteral("zep://l/abc?x=1"), QStringLiteral("notes.txt"),
                                   QStringLiteral("/srv/a b.txt"),
                                   QStringLiteral("file:///srv/c%20d.txt")};
    ASSERT_TRUE(handOverWhileServing(arguments));
    ASSERT_TRUE(handOverWhileServing({}));

    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0],
              (QStringList{QStringLiteral("zep://l/abc?x=1"),
                           QDir::current().absoluteFilePath(QStringLiteral("notes.txt")),
                           QStringLiteral("/srv/a b.txt"), QStringLiteral("/srv/c d.txt")}));
    EXPECT_EQ(received[1], QStringList{});
}

TEST(SingleInstanceTest, MalformedRequestsAreDroppedAndTheAgentKeepsServing)
{
    RuntimeFolder runtime;
    SingleInstance agent;
    ASSERT_TRUE(agent.listen());
    int receivedCount = 0;
    QObject::connect(&agent, &SingleInstance::argumentsReceived,
                     [&receivedCount](const QStringList&) { ++receivedCount; });

    for (const QByteArray& request :
         {QByteArrayLiteral("not json\n"), QByteArrayLiteral("{\"a\":1}\n"),
          QByteArrayLiteral("[1, 2]\n")}) {
        SCOPED_TRACE(request.toStdString());
        QLocalSocket client;
        client.connectToServer(SingleInstance::socketPath());
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write(request);
        client.flush();
        for (int round = 0; round < 200 && client.state() != QLocalSocket::UnconnectedState;
             ++round) {
            QTest::qWait(5);
            client.waitForReadyRead(1);
        }
        EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState);
        EXPECT_FALSE(client.readAll().contains("ok"));
    }
    EXPECT_EQ(receivedCount, 0);
    EXPECT_TRUE(handOverWhileServing({QStringLiteral("/srv/x")}));
    EXPECT_EQ(receivedCount, 1);
}

} // namespace
