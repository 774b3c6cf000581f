// The move request: moves an item out of the Dropbox folder into a local folder, after
// rules that protect the Dropbox folder itself, the top-level folders the cloud service
// needs, other applications' folders and this application's storage root (its uploads
// excepted).
#include "actions/NameVariants.h"
#include "platform/fileops/FileOperations.h"
#include "service/vt_Searcher.h"
#include "utils/AgentSettings.h"
#include "utils/PathRules.h"
#include "utils/vt_FileUtils.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const QString kErrorKey = QStringLiteral("error");

QString translated(const char* text)
{
    return QCoreApplication::translate("vt_Searcher", text);
}

// The path with "." and ".." resolved and repeated or trailing separators removed, so that
// the rules judge the item the move would act on: "Dropbox/" is the Dropbox folder itself
// and "uploads/../data.vtrdata" is not in the uploads.
QString itemPath(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

} // namespace

void vt_Searcher::handleMoveFromDropboxRequest(QJsonObject& request)
{
    const QString source = request.value(QStringLiteral("path")).toString();
    if (source.isEmpty()) {
        request.insert(kErrorKey, QStringLiteral("Not removed from Dropbox, no path was given"));
        return;
    }
    if (const std::optional<QString> refusal = dropboxMoveSourceError(source)) {
        request.insert(kErrorKey, refusal->arg(source));
        return;
    }
    QString folder = request.value(QStringLiteral("dest_path")).toString();
    if (folder.isEmpty())
        folder = vt_FileUtils::getDefaultMoveFromFolder();

    const QString item = itemPath(source);
    const QString destination =
        getPathThatsUnused(paths::appendingPathComponent(folder, paths::lastPathComponent(item)));
    QString failure;
    if (fileops::moveItemAtPath(item, destination, &failure))
        request.insert(QStringLiteral("message"), QStringLiteral("Moved out of Dropbox"));
    else
        request.insert(kErrorKey,
                       QString(QStringLiteral("Not removed from Dropbox, error was ") + failure));
    refreshMatchedFilesCache(false);
}

std::optional<QString> vt_Searcher::dropboxMoveSourceError(const QString& source) const
{
    const QString storageRoot = theRequest().value(QStringLiteral("vantree_folder")).toString();
    const QString dropbox = itemPath(vt_FileUtils::dropBoxFolderGET(storageRoot)).toLower();
    const QString item = itemPath(source).toLower();

    if (item == dropbox)
        return translated("%1 seems to be your Dropbox folder, we are not moving the whole thing!");
    if (!paths::isInsideFolder(item, dropbox))
        return translated("%1 is not in your Dropbox folder");
    const QString rest = item.mid(dropbox.size());
    if (rest == QLatin1String("/apps"))
        return translated("%1 is a required folder in Dropbox");
    if (rest.startsWith(QLatin1String("/apps"))) {
        if (rest.startsWith(QLatin1String("/apps/vantree/uploads/")))
            return std::nullopt;
        if (rest.startsWith(QLatin1String("/apps/vantree/")))
            return translated("%1 is a required folder for Vantree to operate");
        return translated("%1 is a folder in use by another dropbox application. You can delete "
                          "this by removing permission for this application at %2.")
            .replace(QLatin1String("%2"), QLatin1String(protocol::kCloudServiceDomain));
    }
    if (rest == QLatin1String("/photos") || rest == QLatin1String("/public"))
        return translated(
            "%1 is a required folder in Dropbox, try removing items inside this folder.");
    return std::nullopt;
}

QString vt_Searcher::getPathThatsUnused(const QString& path)
{
    if (!fileops::itemExistsAtPath(path))
        return path;
    return actions::firstFreeNumberedVariant(path, QStringLiteral(" (%1)"));
}
