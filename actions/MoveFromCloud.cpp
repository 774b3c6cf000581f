// The move request: moves an item out of the Dropbox folder into a local folder, after
// rules that protect the Dropbox folder itself, the top-level folders the cloud service
// needs, other applications' folders and this application's storage root (its uploads
// excepted), and that keep the move inside the Dropbox folder.
#include "actions/MoveFromCloud.h"

#include "actions/MoveOutFolder.h"
#include "actions/NameVariants.h"
#include "platform/fileops/FileOperations.h"
#include "search/UploadsMatchCache.h"
#include "storage/StorageRoots.h"
#include "utils/AgentSettings.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <QCoreApplication>
#include <QDir>
#include <climits>
#include <cstdlib>

namespace {

const QString kErrorKey = QStringLiteral("error");

QString translated(const char* text)
{
    return QCoreApplication::translate("vt_Searcher", text);
}

QString notInDropboxRefusal()
{
    return translated("%1 is not in your Dropbox folder");
}

// The path with "." and ".." resolved and repeated or trailing separators removed, so that
// the rules judge the item the move would act on: "Dropbox/" is the Dropbox folder itself
// and "uploads/../data.vtrdata" is not in the uploads.
QString itemPath(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// The path with every link on the way to it resolved, or nothing when it cannot be.
std::optional<QString> resolvedPath(const QString& path)
{
    const std::optional<QByteArray> native = paths::toNative(path);
    if (!native || native->isEmpty())
        return std::nullopt;
    char resolved[PATH_MAX];
    if (!::realpath(native->constData(), resolved))
        return std::nullopt;
    return paths::fromNative(resolved);
}

// The item a cleaned path names, as the system reaches it: the folder that holds it with
// its links resolved, then its own name (a link itself is moved as a link). Nothing when
// that folder cannot be resolved, in which case there is no item to move either.
std::optional<QString> resolvedItemPath(const QString& item)
{
    const std::optional<QString> folder = resolvedPath(paths::deletingLastPathComponent(item));
    if (!folder)
        return std::nullopt;
    return paths::appendingPathComponent(*folder, paths::lastPathComponent(item));
}

// The refusal format for the item in the Dropbox folder, both cleaned (and resolved alike),
// or nothing when it may be moved. Lying inside goes by whole path components.
std::optional<QString> sourceRuleRefusal(const QString& itemPath, const QString& dropboxPath)
{
    const QString item = itemPath.toLower();
    const QString dropbox = dropboxPath.toLower();
    if (item == dropbox)
        return translated("%1 seems to be your Dropbox folder, we are not moving the whole thing!");
    const QString inside =
        dropbox.endsWith(QLatin1Char('/')) ? dropbox : dropbox + QLatin1Char('/');
    if (dropbox.isEmpty() || !item.startsWith(inside))
        return notInDropboxRefusal();
    // The path below the Dropbox folder, from the separator after it.
    const QString rest = item.mid(inside.size() - 1);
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

// What the rules make of a move source: a refusal, or the path of the item to move.
struct MoveJudgement
{
    std::optional<QString> refusal;
    QString item;
};

// The rules hold for the path as written and for the item it reaches once the links on
// the way are resolved, so a link inside the Dropbox folder cannot lead the move outside
// it, or into a folder the rules protect. The move then acts on the resolved item, the
// one that was judged.
MoveJudgement judgeMoveSource(const QString& source, const QString& dropboxFolder)
{
    // The system would see such a path only up to its U+0000: it names nothing here.
    if (!paths::isNamePossible(source))
        return {notInDropboxRefusal(), {}};
    const QString item = itemPath(source);
    const QString dropbox = itemPath(dropboxFolder);
    if (std::optional<QString> refusal = sourceRuleRefusal(item, dropbox))
        return {std::move(refusal), {}};
    const std::optional<QString> resolvedItem = resolvedItemPath(item);
    if (!resolvedItem)
        return {std::nullopt, item};
    const std::optional<QString> resolvedDropbox = resolvedPath(dropbox);
    if (!resolvedDropbox)
        return {notInDropboxRefusal(), {}};
    if (std::optional<QString> refusal = sourceRuleRefusal(*resolvedItem, *resolvedDropbox))
        return {std::move(refusal), {}};
    return {std::nullopt, *resolvedItem};
}

QString dropboxFolderOf(const QJsonObject& request)
{
    return storage::dropBoxFolderGET(request.value(QStringLiteral("vantree_folder")).toString());
}

} // namespace

void actions::handleMoveFromDropboxRequest(QJsonObject& request, const QJsonObject& theRequest)
{
    const QString source = request.value(QStringLiteral("path")).toString();
    if (source.isEmpty()) {
        request.insert(kErrorKey, QStringLiteral("Not removed from Dropbox, no path was given"));
        return;
    }
    const MoveJudgement judgement = judgeMoveSource(source, dropboxFolderOf(theRequest));
    if (judgement.refusal) {
        request.insert(kErrorKey, judgement.refusal->arg(source));
        return;
    }
    QString folder = request.value(QStringLiteral("dest_path")).toString();
    if (folder.isEmpty())
        folder = actions::getDefaultMoveFromFolder();

    const QString destination = getPathThatsUnused(
        paths::appendingPathComponent(folder, paths::lastPathComponent(judgement.item)));
    QString failure;
    if (fileops::moveItemAtPath(judgement.item, destination, &failure))
        request.insert(QStringLiteral("message"), QStringLiteral("Moved out of Dropbox"));
    else
        request.insert(kErrorKey,
                       QString(QStringLiteral("Not removed from Dropbox, error was ") + failure));
    search::refreshMatchedFilesCache(false);
}

std::optional<QString> actions::dropboxMoveSourceError(const QJsonObject& theRequest,
                                                       const QString& source)
{
    return judgeMoveSource(source, dropboxFolderOf(theRequest)).refusal;
}

QString actions::getPathThatsUnused(const QString& path)
{
    if (!fileops::itemExistsAtPath(path))
        return path;
    return actions::firstFreeNumberedVariant(path, QStringLiteral(" (%1)"));
}
