// The places the browsing code treats specially: the roots an empty search folder lists,
// the iPhoto library and the iCloud documents folder. Each call tests the disk again.
#include "storage/HomeVolumes.h"

#include "platform/workspace/MountTable.h"
#include "platform/workspace/Workspace.h"
#include "storage/StorageRoots.h"
#include "utils/PathRules.h"

namespace {

// Mount points that hold other users' homes, network automounts or backup snapshots.
bool isExcludedVolume(const QString& mountPoint)
{
    return mountPoint == QLatin1String("/home") || mountPoint == QLatin1String("/net") ||
           mountPoint == QLatin1String("/Volumes/MobileBackups");
}

void appendWhenPresent(QStringList& roots, const QString& folder)
{
    if (!folder.isEmpty() && paths::existsAtPath(folder))
        roots.append(folder);
}

QString firstExisting(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        const QString path = paths::expandTilde(candidate);
        if (paths::existsAtPath(path))
            return path;
    }
    return QString();
}

} // namespace

QStringList storage::homeVolumePaths()
{
    QStringList roots{paths::homeFolder()};
    appendWhenPresent(roots, workspace::documentsFolder());
    appendWhenPresent(roots, workspace::desktopFolder());
    appendWhenPresent(roots, workspace::downloadsFolder());
    appendWhenPresent(roots, iCloudPath());
    appendWhenPresent(roots, iPhotoPath());
    roots.append(dropBoxFolderGETAll());
    for (const QString& volume : workspace::mountedLocalVolumes()) {
        if (!isExcludedVolume(volume))
            roots.append(volume);
    }
    return roots;
}

QString storage::iPhotoPath()
{
    // Linux has no iPhoto preferences to consult; only the standard library places count.
    return firstExisting({QStringLiteral("~/Pictures/iPhoto Library"),
                          QStringLiteral("~/Pictures/iPhoto Library.photolibrary")});
}

QString storage::iCloudPath()
{
    return firstExisting({QStringLiteral("~/Library/Mobile Documents")});
}
