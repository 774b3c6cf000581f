// One agent per user: the running agent listens on a local socket, and a second process
// started with URLs or files (as the desktop starts it) hands them over and exits.
//
// The socket lies in $XDG_RUNTIME_DIR, else in an owner-only folder /tmp/vantree-<uid>.
// The exchange is one line of JSON (an array of strings) answered by "ok"; connections
// from other users are refused.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // What other processes can make the agent hold: connections served at once (more are
    // closed as they come), the bytes of one request, and the bytes of unfinished requests
    // over all connections (a connection whose bytes do not fit is dropped). A hand-over is
    // one short connection, so only a flood comes near them.
    static constexpr int kMaxConnections = 16;
    static constexpr qsizetype kMaxRequestBytes = 1024 * 1024;
    static constexpr qsizetype kMaxBufferedBytes = 4 * 1024 * 1024;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Starts listening, replacing a socket file that no running agent answers on. False
    // when no socket can be made.
    bool listen();
    bool isListening() const;

    // The socket's path; empty when no safe place for it exists.
    static QString socketPath();

    // Hands the arguments to the running agent and waits for its acknowledgement: zep
    // URLs as they are, file URLs and paths as absolute paths (relative ones against the
    // current folder). No arguments ask it to come forward. False when no agent answers.
    static bool handOver(const QStringList& arguments, int timeoutMs = 3000);

Q_SIGNALS:
    // Arguments another process handed over.
    void argumentsReceived(const QStringList& arguments);

private:
    // A connection being served: the part of its request received so far.
    struct Connection
    {
        QByteArray received;
        bool answered = false;
    };

    void acceptConnections();
    void readRequest(QLocalSocket* socket);
    void drop(QLocalSocket* socket);
    void forget(QLocalSocket* socket);

    QLocalServer* m_server;
    QHash<QLocalSocket*, Connection> m_connections;
    // The bytes of every Connection::received.
    qsizetype m_bufferedBytes = 0;
};
