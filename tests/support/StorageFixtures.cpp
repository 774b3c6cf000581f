#include "tests/support/StorageFixtures.h"

#include "utils/Clock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <fcntl.h>
#include <sys/stat.h>

namespace storage_fixtures {

void writeAccountFile(const TempHome& home, const QJsonObject& accounts)
{
    home.writeFile(QStringLiteral(".dropbox/info.json"), QJsonDocument(accounts).toJson());
}

void writeHostFile(const TempHome& home, const QString& path, const QByteArray& lineBreak)
{
    home.writeFile(QStringLiteral(".dropbox/host.db"),
                   QByteArrayLiteral("a3f1c2") + lineBreak + path.toUtf8().toBase64() + lineBreak);
}

void writeMarker(const QString& storageRoot, double ageSeconds)
{
    const QString folder = storageRoot + QStringLiteral("/data.vtrdata");
    QDir().mkpath(folder);
    QFile marker(folder + QStringLiteral("/sessions_are_here.json"));
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(QJsonDocument(QJsonObject{{"date", Clock::now() - ageSeconds}}).toJson());
}

void setModificationAge(const QString& path, double ageSeconds)
{
    const double when = Clock::now() - ageSeconds;
    struct timespec times[2];
    times[0].tv_sec = time_t(when);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace storage_fixtures
