// Moving items to the freedesktop.org Trash. Each item gets a record in the Trash's info
// folder before it is moved into its files folder; the record names the original path
// percent-encoded from its bytes ("/" and the unreserved characters kept), so that file
// managers and trash tools restore names holding "%", spaces or any other byte to the
// right place.
//
// Items on the file system of the home Trash ($XDG_DATA_HOME/Trash) go there; items on
// another volume go to that volume's own Trash ($topdir/.Trash/$uid or $topdir/.Trash-$uid),
// whose records name the path relative to the volume's top folder.
#include "platform/workspace/Trash.h"

#include "utils/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStorageInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// This module's logging category.
namespace {
Q_LOGGING_CATEGORY(lcWorkspace, "vantree.workspace")
} // namespace

namespace workspace {

namespace {

// Names tried in the files folder before giving up: the item's own, then with a counter.
constexpr int kMaxNameAttempts = 10000;

QString trashedName(const QString& name, int attempt)
{
    return attempt == 0 ? name : QString::asprintf("%ls-%04d", qUtf16Printable(name), attempt);
}

// A Trash folder: where its two sub-folders lie, and the folder that record paths are
// relative to ("" for absolute paths).
struct TrashFolder
{
    QString path;
    QString relativeTo;
};

// $XDG_DATA_HOME/Trash with its two sub-folders, created when missing (the Trash itself
// readable by its owner only); "" when it cannot be made. The data folder is created first:
// without it there would be no home Trash to move into.
QString preparedHomeTrash()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return QString();
    const QString trash = dataHome + QStringLiteral("/Trash");
    if (!QFileInfo(trash).isDir() &&
        !QDir().mkdir(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    if (!QDir().mkpath(trash + QStringLiteral("/files")) ||
        !QDir().mkpath(trash + QStringLiteral("/info")))
        return QString();
    return trash;
}

// The folder as a Trash of this user: made (owner only) when missing, accepted when it is a
// real folder of this user's, not a link someone else could have put there.
bool ownTrashFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status = {};
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid())
        return false;
    return QDir().mkpath(path + QStringLiteral("/files")) &&
           QDir().mkpath(path + QStringLiteral("/info"));
}

// The Trash of the volume whose top folder is given: $topdir/.Trash/$uid when the
// administrator made $topdir/.Trash (a real folder with the sticky bit), else
// $topdir/.Trash-$uid. "" when neither can be used.
QString volumeTrash(const QString& topdir)
{
    const QString uid = QString::number(::getuid());
    const QString shared = topdir + QStringLiteral("/.Trash");
    struct stat status = {};
    if (::lstat(QFile::encodeName(shared).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
        (status.st_mode & S_ISVTX) != 0 && ownTrashFolder(shared + QLatin1Char('/') + uid))
        return shared + QLatin1Char('/') + uid;
    const QString own = topdir + QStringLiteral("/.Trash-") + uid;
    return ownTrashFolder(own) ? own : QString();
}

std::optional<dev_t> deviceOf(const QString& path, bool followLink)
{
    struct stat status = {};
    const QByteArray native = QFile::encodeName(path);
    if ((followLink ? ::stat(native.constData(), &status) : ::lstat(native.constData(), &status)) !=
        0)
        return std::nullopt;
    return status.st_dev;
}

// The Trash that takes the item: the home Trash when the item lies on its file system, else
// the Trash of the item's volume.
std::optional<TrashFolder> trashFor(const QFileInfo& item, const QString& homeTrash)
{
    const std::optional<dev_t> itemDevice = deviceOf(item.absoluteFilePath(), false);
    if (!itemDevice)
        return std::nullopt;
    if (*itemDevice == deviceOf(homeTrash, true))
        return TrashFolder{homeTrash, QString()};
    const QString parent = item.absolutePath();
    const QString topdir = QStorageInfo(parent).rootPath();
    if (topdir.isEmpty() || deviceOf(topdir, true) != itemDevice)
        return std::nullopt;
    // Records in the Trash of the root file system name absolute paths.
    const bool root = topdir == QLatin1String("/");
    const QString trash = volumeTrash(root ? QString() : topdir);
    if (trash.isEmpty())
        return std::nullopt;
    return TrashFolder{trash, root ? QString() : topdir};
}

// The path a record names: absolute, or for a volume's Trash relative to its top folder
// when the item lies below it.
QString recordedPath(const QFileInfo& item, const TrashFolder& trash)
{
    if (trash.relativeTo.isEmpty())
        return item.absoluteFilePath();
    const QString parent = QFileInfo(item.absolutePath()).canonicalFilePath();
    const QString path = parent + QLatin1Char('/') + item.fileName();
    const QString top = trash.relativeTo + QLatin1Char('/');
    return path.startsWith(top) ? path.mid(top.size()) : item.absoluteFilePath();
}

// The text of a record: the original path percent-encoded from its bytes, all but the
// unreserved characters and "/", and the local deletion time.
QByteArray recordText(const QString& originalPath)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") +
           QFile::encodeName(originalPath).toPercentEncoding("/") +
           QByteArrayLiteral("\nDeletionDate=") +
           Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + '\n';
}

enum class Attempt
{
    Moved,
    NameTaken,
    Failed
};

// Writes the record under the name, created exclusively so that no other record is
// replaced, then moves the item in under the same name without replacing anything there.
// The record is removed again when the move does not happen.
Attempt moveUnderName(const QString& source, const TrashFolder& trash, const QString& name,
                      const QByteArray& record)
{
    const QByteArray infoPath = QFile::encodeName(trash.path + QStringLiteral("/info/") + name +
                                                  QStringLiteral(".trashinfo"));
    const int descriptor =
        ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return errno == EEXIST ? Attempt::NameTaken : Attempt::Failed;
    const bool written =
        ::write(descriptor, record.constData(), size_t(record.size())) == ssize_t(record.size());
    if (::close(descriptor) != 0 || !written) {
        ::unlink(infoPath.constData());
        return Attempt::Failed;
    }
    const QByteArray target = QFile::encodeName(trash.path + QStringLiteral("/files/") + name);
    const QByteArray from = QFile::encodeName(source);
    int moved =
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
        // File systems without no-replace renaming: the record reserves the name, so only a
        // leftover without a record can be in the way.
        struct stat status = {};
        if (::lstat(target.constData(), &status) == 0)
            errno = EEXIST;
        else
            moved = ::rename(from.constData(), target.constData());
    }
    if (moved == 0)
        return Attempt::Moved;
    const bool taken = errno == EEXIST || errno == ENOTEMPTY;
    ::unlink(infoPath.constData());
    return taken ? Attempt::NameTaken : Attempt::Failed;
}

} // namespace

bool moveToTrash(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString cleaned = path;
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    const QFileInfo item(cleaned);
    if (!item.exists() && !item.isSymLink())
        return false;
    const QString homeTrash = preparedHomeTrash();
    if (homeTrash.isEmpty()) {
        qCWarning(lcWorkspace, "cannot set up the Trash folder; %s not moved",
                  qUtf8Printable(path));
        return false;
    }
    const std::optional<TrashFolder> trash = trashFor(item, homeTrash);
    if (!trash) {
        qCWarning(lcWorkspace, "no Trash folder takes %s; not moved", qUtf8Printable(path));
        return false;
    }
    const QByteArray record = recordText(recordedPath(item, *trash));
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        switch (moveUnderName(item.absoluteFilePath(), *trash,
                              trashedName(item.fileName(), attempt), record)) {
        case Attempt::Moved:
            return true;
        case Attempt::NameTaken:
            continue;
        case Attempt::Failed:
            return false;
        }
    }
    return false;
}

} // namespace workspace
