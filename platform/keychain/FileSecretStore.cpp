// The password store of machines without a Secret Service: a JSON object from account to
// secret in the agent's configuration folder, readable by its owner only and replaced
// atomically, so a reader never sees half a file.
#include "platform/keychain/FileSecretStore.h"

#include "platform/keychain/ls_Keychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file's object: nothing (with the reason) when the file exists but cannot be read or
// is not a JSON object; an empty object when there is no file yet.
std::optional<QJsonObject> loadSecrets(const QString& path, QString& error)
{
    if (!QFileInfo::exists(path))
        return QJsonObject();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        error = QStringLiteral("%1 is not a JSON object").arg(path);
        return std::nullopt;
    }
    return document.object();
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// Writes the bytes to a 0600 temporary file beside path, then renames it over path.
bool replaceAtomically(const QString& path, const QByteArray& bytes, QString& error)
{
    const QString folder = QFileInfo(path).absolutePath();
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.secrets.json.XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = QStringLiteral("cannot create a file in %1: %2").arg(folder, systemError());
        return false;
    }
    const bool written =
        ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const QString writeError = systemError();
    if (::close(fd) != 0 || !written) {
        error = QStringLiteral("cannot write %1: %2")
                    .arg(QFile::decodeName(pattern), written ? systemError() : writeError);
        ::unlink(pattern.constData());
        return false;
    }
    if (::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0) {
        error = QStringLiteral("cannot replace %1: %2").arg(path, systemError());
        ::unlink(pattern.constData());
        return false;
    }
    return true;
}

class FileSecretStore : public SecretStore
{
public:
    QString name() const override { return QStringLiteral("file"); }

    QString description() const override
    {
        return QStringLiteral("password store: file %1").arg(filePath());
    }

    // A local file answers at once: the waits do not apply.
    ls_Keychain::ReadResult read(const QString& account, std::chrono::milliseconds,
                                 QString& error) override
    {
        using Status = ls_Keychain::ReadResult::Status;
        const std::optional<QJsonObject> secrets = loadSecrets(filePath(), error);
        if (!secrets)
            return {Status::Failed, {}};
        const QJsonValue secret = secrets->value(account);
        if (secret.isUndefined())
            return {Status::NotFound, {}};
        if (!secret.isString()) {
            error = QStringLiteral("%1: the secret of %2 is not a text").arg(filePath(), account);
            return {Status::Failed, {}};
        }
        return {Status::Found, secret.toString()};
    }

    ls_Keychain::WriteResult write(const QString& account, const QString& secret,
                                   std::chrono::milliseconds, QString& error) override
    {
        using Result = ls_Keychain::WriteResult;
        const QString path = filePath();
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            error = QStringLiteral("cannot create the folder of %1").arg(path);
            return Result::Failed;
        }
        // A file that cannot be read is left alone rather than replaced by one that would
        // lose the other accounts' secrets.
        std::optional<QJsonObject> secrets = loadSecrets(path, error);
        if (!secrets)
            return Result::Failed;
        secrets->insert(account, secret);
        return replaceAtomically(path, QJsonDocument(*secrets).toJson(QJsonDocument::Indented),
                                 error)
                   ? Result::Stored
                   : Result::Failed;
    }

private:
    static QString filePath() { return ls_Keychain::fileStorePath(); }
};

} // namespace

std::unique_ptr<SecretStore> makeFileSecretStore()
{
    return std::make_unique<FileSecretStore>();
}
