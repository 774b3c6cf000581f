// Moving items to the freedesktop.org Trash through QFile::moveToTrash, guarded against its
// fallback: when the home Trash cannot be set up, Qt reports success after moving the item
// into "./files" of the current directory.
#include "platform/workspace/Workspace.h"
#include "utils/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace workspace {

namespace {

// $XDG_DATA_HOME/Trash with its two sub-folders, created when missing (the Trash itself
// readable by its owner only); "" when it cannot be made.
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

// True when the trashed item lies in the "files" folder of the home Trash or of a volume's
// own Trash (<top>/.Trash-<uid> or <top>/.Trash/<uid>).
bool liesInTrashFiles(const QString& trashedPath, const QString& homeTrash)
{
    if (!QDir::isAbsolutePath(trashedPath))
        return false;
    const QString filesFolder =
        QFileInfo(QFileInfo(trashedPath).absolutePath()).canonicalFilePath();
    if (filesFolder.isEmpty())
        return false;
    if (filesFolder == QFileInfo(homeTrash + QStringLiteral("/files")).canonicalFilePath())
        return true;
    QDir folder(filesFolder);
    if (folder.dirName() != QLatin1String("files") || !folder.cdUp())
        return false;
    const QString uid = QString::number(::getuid());
    if (folder.dirName() == QStringLiteral(".Trash-") + uid)
        return true;
    return folder.dirName() == uid && folder.cdUp() && folder.dirName() == QLatin1String(".Trash");
}

// Puts an item that landed outside every Trash back where it was, with its stray
// .trashinfo record removed.
void undoMisplacedTrash(const QString& trashedPath, const QString& originalPath)
{
    const QFileInfo trashed(trashedPath);
    QDir().rename(trashedPath, originalPath);
    QFile::remove(trashed.absolutePath() + QStringLiteral("/../info/") + trashed.fileName() +
                  QStringLiteral(".trashinfo"));
}

} // namespace

bool moveToTrash(const QString& path)
{
    const QFileInfo item(path);
    if (path.isEmpty() || (!item.exists() && !item.isSymLink()))
        return false;
    const QString homeTrash = preparedHomeTrash();
    if (homeTrash.isEmpty()) {
        qCWarning(lcPlatform, "cannot set up the Trash folder; %s not moved", qUtf8Printable(path));
        return false;
    }
    QString trashedPath;
    if (!QFile::moveToTrash(path, &trashedPath))
        return false;
    if (liesInTrashFiles(trashedPath, homeTrash))
        return true;
    undoMisplacedTrash(trashedPath, item.absoluteFilePath());
    qCWarning(lcPlatform, "the Trash put %s outside any Trash folder; moved back",
              qUtf8Printable(path));
    return false;
}

} // namespace workspace
