// The paths inside a storage root: the data folder with its sessions, marker file and
// computers folder, and the uploads folder with one sub-folder per month. Folders are made
// on demand; a folder that cannot be made still yields its path.
#include "storage/DataFolderLayout.h"

#include "utils/Clock.h"
#include "utils/PathRules.h"

#include <QDir>

namespace {

const QString kDataFolderName = QStringLiteral("data.vtrdata");

QString dataFolderPathOf(const QString& storageRoot)
{
    return paths::appendingPathComponent(storageRoot, kDataFolderName);
}

void makeFolderWhenMissing(const QString& folder)
{
    if (!paths::existsAtPath(folder))
        QDir().mkpath(folder);
}

} // namespace

QString storage::getDataFolderPath(const QString& storageRoot)
{
    if (storageRoot.isEmpty())
        return QString();
    const QString folder = dataFolderPathOf(storageRoot);
    makeFolderWhenMissing(folder);
    return folder;
}

QString storage::getSessionsFolderPath(const QString& storageRoot)
{
    if (storageRoot.isEmpty())
        return QString();
    return paths::appendingPathComponent(dataFolderPathOf(storageRoot), QStringLiteral("sessions"));
}

QString storage::getMarkerFilePath(const QString& storageRoot)
{
    if (storageRoot.isEmpty())
        return QString();
    return paths::appendingPathComponent(dataFolderPathOf(storageRoot),
                                         QStringLiteral("sessions_are_here.json"));
}

QString storage::getRootsPath(const QString& storageRoot)
{
    if (storageRoot.isEmpty())
        return QString();
    const QString folder =
        paths::appendingPathComponent(getDataFolderPath(storageRoot), QStringLiteral("computers"));
    QDir().mkpath(folder);
    return folder;
}

QString storage::getDefaultDropBoxUploadsFolderROOT(const QString& storageRoot)
{
    if (storageRoot.isEmpty())
        return QString();
    const QString folder = paths::appendingPathComponent(storageRoot, QStringLiteral("uploads"));
    QDir().mkpath(folder);
    return folder;
}

QString storage::getDefaultDropBoxUploadsFolder(const QString& storageRoot)
{
    const QString uploads = getDefaultDropBoxUploadsFolderROOT(storageRoot);
    if (uploads.isEmpty())
        return QString();
    const QString dated = getFileByDatePath(uploads);
    makeFolderWhenMissing(dated);
    return dated;
}

QString storage::getFileByDatePath(const QString& base)
{
    if (base.isEmpty())
        return QString();
    const QDate today = Clock::currentDateTime().date();
    return paths::appendingPathComponent(
        paths::appendingPathComponent(base, QString::number(today.year())),
        QString::number(today.month()));
}
