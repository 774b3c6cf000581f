#include "service/Exchange.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "utils/AgentSettings.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// A request server on 127.0.0.1 that answers every POST with one fixed response.
class CannedServer
{
public:
    explicit CannedServer(QByteArray response) : m_response(std::move(response))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { answerNext(); });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void answerNext()
    {
        QTcpSocket* socket = m_server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_received += socket->readAll();
            const qsizetype headerEnd = m_received.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            socket->write(m_response);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_received;
};

QByteArray httpResponse(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) +
           " Status\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Holds every thread of the shared worker pool, as long uploads cache builds or link
// searches do, until released.
class BusyWorkerPool
{
public:
    BusyWorkerPool()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_threads = pool->maxThreadCount();
        for (int i = 0; i < m_threads; ++i)
            pool->start([this] { m_release.tryAcquire(1, 30000); });
    }
    ~BusyWorkerPool()
    {
        m_release.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    QSemaphore m_release;
    int m_threads = 0;
};

struct ReplyCase
{
    const char* name;
    int status;
    QByteArray body;
    QString logged;
};

TEST(ReplyHandling, RepliesAreHandledWhileTheSharedWorkerPoolIsBusy)
{
    qputenv("VANTREE_SECRET_STORE", "file");
    TempHome home;
    const ReplyCase cases[] = {
        {"body that is no JSON", 500, "<html>Internal error</html>", "Error status code: 500\n"},
        {"JSON array", 200, "[]", "Error status code: 200\n"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server(httpResponse(c.status, c.body));
        AgentSettings::setServerUrlOverride(server.url());
        LogCapture log;
        BusyWorkerPool busy;

        sendExchange(exchangePostFor(std::nullopt, {QStringLiteral("x")}, std::nullopt),
                     QStringLiteral("root"));

        EXPECT_TRUE(QTest::qWaitFor([&] { return log.count(c.logged) == 1; }, 10000))
            << log.messages().join(u'|').toStdString();
    }
    AgentSettings::setServerUrlOverride(QString());
    qunsetenv("VANTREE_SECRET_STORE");
}

} // namespace
