// One agent per user: handing arguments to the running agent over its local socket.
#include "app/SingleInstance.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <algorithm>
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

// Runs the agent's loop until the condition holds; false when it does not within a bound
// far below the time after which the agent drops an unfinished connection by itself.
bool serveUntil(const std::function<bool()>& condition)
{
    for (int round = 0; round < 400; ++round) {
        if (condition())
            return true;
        QTest::qWait(5);
    }
    return condition();
}

// A connection that sends the bytes and never ends its request.
std::unique_ptr<QLocalSocket> unfinishedClient(const QByteArray& bytes)
{
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(SingleInstance::socketPath());
    if (!client->waitForConnected(1000))
        return nullptr;
    client->write(bytes);
    return client;
}

int countConnected(const std::vector<std::unique_ptr<QLocalSocket>>& clients)
{
    return int(std::count_if(clients.begin(), clients.end(), [](const auto& client) {
        return client->state() == QLocalSocket::ConnectedState;
    }));
}

// Once the flood is gone, hand-overs are served again (the agent notices closed
// connections in its own time).
bool handOverAfterTheFlood(const QStringList& arguments)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (handOverWhileServing(arguments))
            return true;
        QTest::qWait(10);
    }
    return false;
}

// An agent listening in a private runtime folder, counting the hand-overs it receives.
class ServingAgent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(agent.listen());
        QObject::connect(&agent, &SingleInstance::argumentsReceived,
                         [this](const QStringList&) { ++receivedCount; });
    }

    RuntimeFolder runtime;
    SingleInstance agent;
    int receivedCount = 0;
};

TEST_F(ServingAgent, ConnectionsBeyondTheLimitAreClosed)
{
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < SingleInstance::kMaxConnections + 1; ++i) {
        idle.push_back(unfinishedClient(QByteArray()));
        ASSERT_TRUE(idle.back());
    }
    // The connection over the limit is closed; the others wait for their requests.
    EXPECT_TRUE(
        serveUntil([&idle] { return idle.back()->state() != QLocalSocket::ConnectedState; }));
    idle.pop_back();
    EXPECT_EQ(countConnected(idle), SingleInstance::kMaxConnections);
    EXPECT_FALSE(handOverWhileServing({QStringLiteral("/srv/refused")}));

    idle.clear();
    EXPECT_TRUE(handOverAfterTheFlood({QStringLiteral("/srv/x")}));
    EXPECT_EQ(receivedCount, 1);
}

TEST_F(ServingAgent, UnfinishedRequestsTogetherHoldAtMostTheBufferLimit)
{
    // Twice the limit, in requests of the largest size, none of them ended.
    const int count = int(2 * SingleInstance::kMaxBufferedBytes / SingleInstance::kMaxRequestBytes);
    ASSERT_LE(count, SingleInstance::kMaxConnections);
    const QByteArray request(SingleInstance::kMaxRequestBytes, 'x');
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(unfinishedClient(request));
        ASSERT_TRUE(clients.back());
    }
    // Connections that went over are dropped; those left have sent everything.
    const int fitting = int(SingleInstance::kMaxBufferedBytes / SingleInstance::kMaxRequestBytes);
    EXPECT_TRUE(serveUntil([&clients, fitting] {
        const bool sent = std::all_of(clients.begin(), clients.end(), [](const auto& client) {
            return client->state() != QLocalSocket::ConnectedState || client->bytesToWrite() == 0;
        });
        return sent && countConnected(clients) <= fitting;
    })) << countConnected(clients)
        << " connections left";

    clients.clear();
    EXPECT_TRUE(handOverAfterTheFlood({QStringLiteral("/srv/x")}));
    EXPECT_EQ(receivedCount, 1);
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
