#include "app/SingleInstance.h"

#include "app/AppLog.h"
#include "links/zep_Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kSocketName[] = "vantree.socket";
// Longest socket path the system accepts (sockaddr_un's sun_path less the terminator).
const qsizetype kMaxSocketPath = 107;
// Bytes a socket reads ahead of what its connection has taken.
const qint64 kSocketReadBuffer = 64 * 1024;
// A connection that sends no complete request in this time is dropped.
const int kRequestTimeoutMs = 5000;
const QByteArray kAcknowledgement = QByteArrayLiteral("ok\n");

// True when the folder is a real folder (not a link) owned by this user and closed to others.
bool isPrivateFolder(const QString& folder)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// /tmp/vantree-<uid>, created owner-only when missing; empty when it is not safe.
QString fallbackFolder()
{
    const QString folder = QStringLiteral("/tmp/vantree-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
}

bool fitsSocketPath(const QString& path)
{
    return !path.isEmpty() && QFile::encodeName(path).size() <= kMaxSocketPath;
}

// True when the connected peer runs as this user.
bool peerIsThisUser(QLocalSocket* socket)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// The argument as the running agent takes it: zep and other URLs unchanged, file URLs and
// paths absolute.
QString normalisedArgument(const QString& argument)
{
    const QUrl url(argument);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (zep_Schema::isZepURL(argument) ||
        (url.scheme().size() > 1 && argument.contains(QLatin1String("://"))))
        return argument;
    return QFileInfo(argument).absoluteFilePath();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) {
        const QString path = QDir(runtime).filePath(QLatin1String(kSocketName));
        if (fitsSocketPath(path))
            return path;
    }
    const QString folder = fallbackFolder();
    const QString path = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kSocketName;
    return fitsSocketPath(path) ? path : QString();
}

bool SingleInstance::listen()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    // A socket file left by an agent that ended without removing it.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qCWarning(lcApp, "cannot listen on %s: %s", qUtf8Printable(path),
                  qUtf8Printable(m_server->errorString()));
        return false;
    }
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server->isListening();
}

bool SingleInstance::handOver(const QStringList& arguments, int timeoutMs)
{
    const QString path = socketPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    QJsonArray list;
    for (const QString& argument : arguments)
        list.append(normalisedArgument(argument));

    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(timeoutMs))
        reply += socket.readAll();
    return reply == kAcknowledgement;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_connections.size() >= kMaxConnections || !peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kSocketReadBuffer);
        m_connections.insert(socket, Connection());
        connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
        QTimer::singleShot(kRequestTimeoutMs, socket, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end() || connection->answered)
        return;
    QByteArray& received = connection->received;
    const QByteArray arrived = socket->readAll();
    const qsizetype end = arrived.indexOf('\n');
    const qsizetype part = end < 0 ? arrived.size() : end;
    if (received.size() + part > kMaxRequestBytes ||
        (end < 0 && m_bufferedBytes + part > kMaxBufferedBytes)) {
        drop(socket);
        return;
    }
    if (end < 0) {
        received += arrived;
        m_bufferedBytes += arrived.size();
        return;
    }
    const QByteArray request = received + arrived.left(end);
    m_bufferedBytes -= received.size();
    received = QByteArray();
    connection->answered = true;

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request, &error);
    QStringList arguments;
    bool valid = error.error == QJsonParseError::NoError && document.isArray();
    for (const QJsonValue& value : document.array()) {
        valid = valid && value.isString();
        arguments << value.toString();
    }
    if (!valid) {
        drop(socket);
        return;
    }
    socket->write(kAcknowledgement);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT argumentsReceived(arguments);
}

void SingleInstance::drop(QLocalSocket* socket)
{
    forget(socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::forget(QLocalSocket* socket)
{
    const auto connection = m_connections.constFind(socket);
    if (connection == m_connections.cend())
        return;
    m_bufferedBytes -= connection->received.size();
    m_connections.erase(connection);
}
