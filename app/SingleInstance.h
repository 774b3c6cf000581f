// One agent per user: the running agent listens on a local socket, and a second process
// started with URLs or files (as the desktop starts it) hands them over and exits.
//
// The socket lies in $XDG_RUNTIME_DIR, else in an owner-only folder /tmp/vantree-<uid>.
// The exchange is one line of JSON (an array of strings) answered by "ok"; connections
// from other users are refused.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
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
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QLocalServer* m_server;
};
