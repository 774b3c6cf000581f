// The copy request: copies an item of this computer into the storage root's dated uploads
// folder (or a folder the request names), from where the web application fetches it. A
// differing item of the same name already there is moved aside to an old-version name
// rather than overwritten.
#include "actions/CopyToCloud.h"

#include "actions/NameVariants.h"
#include "platform/fileops/FileOperations.h"
#include "search/UploadsMatchCache.h"
#include "storage/DataFolderLayout.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

namespace {

const QString kErrorKey = QStringLiteral("error");

// True for a source that names an item: its last component is none of "/", "." and ".."
// (the destination would be the destination folder itself or its parent), and an item can
// have its name (not one holding U+0000, say).
bool namesAnItem(const QString& source, const QString& name)
{
    return !name.isEmpty() && name != QLatin1String("/") && name != QLatin1String(".") &&
           name != QLatin1String("..") && paths::isNamePossible(source);
}

} // namespace

void actions::handleCopyToDropboxRequest(QJsonObject& request)
{
    const QString source = request.value(QStringLiteral("path")).toString();
    const QString storageRoot = request.value(QStringLiteral("vantree_folder")).toString();
    if (source.isEmpty()) {
        request.insert(kErrorKey, QStringLiteral("Not copied, no path was given"));
        return;
    }
    const QString name = paths::lastPathComponent(source);
    if (!namesAnItem(source, name)) {
        request.insert(
            kErrorKey,
            QStringLiteral("Not copied, error was “%1” is not an item that can be copied")
                .arg(source));
        return;
    }
    QString folder = request.value(QStringLiteral("dest_path")).toString();
    if (folder.isEmpty())
        folder = storage::getDefaultDropBoxUploadsFolder(storageRoot);
    if (folder.isEmpty()) {
        request.insert(kErrorKey,
                       QStringLiteral("Not copied, error was there is no folder to copy into"));
        return;
    }

    const QString destination = paths::appendingPathComponent(folder, name);
    QString failure;
    if (handleOldVersionsAtDestination(destination, source) &&
        !fileops::copyItemAtPath(source, destination, &failure)) {
        request.insert(kErrorKey, QString(QStringLiteral("Not copied, error was ") + failure));
    } else {
        request.insert(QStringLiteral("message"), QStringLiteral("Copied to Dropbox"));
        request.insert(QStringLiteral("matching_path"), destination);
        if (!storageRoot.isEmpty()) {
            const qsizetype at = destination.indexOf(storageRoot);
            request.insert(QStringLiteral("matching_path_clipped"),
                           at < 0 ? destination : destination.mid(at + storageRoot.size()));
        }
    }
    // The next listings must see the copy as uploaded at once, not within the minute.
    search::refreshMatchedFilesCache(true);
}

bool actions::handleOldVersionsAtDestination(const QString& destination, const QString& source)
{
    if (!fileops::itemExistsAtPath(destination))
        return true;
    if (fileops::contentsEqualAtPath(destination, source))
        return false;
    // A failure here shows as the copy's failure: the name is still taken.
    fileops::moveItemAtPath(destination,
                            actions::firstFreeNumberedVariant(destination, QStringLiteral(" V%1")),
                            nullptr);
    return true;
}
