#include "storage/vt_ComputerRegistration.h"

#include "platform/keychain/ls_Keychain.h"
#include "platform/workspace/Trash.h"
#include "storage/AppVersion.h"
#include "storage/ComputerIdentity.h"
#include "storage/DataFolderLayout.h"
#include "storage/StorageRoots.h"
#include "utils/Clock.h"
#include "utils/JsonFiles.h"
#include "utils/PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <cmath>
#include <sys/stat.h>

namespace {

// A computer info file is named with a 32-character identifier and ".json"; names this
// long come from the sync service's conflicted-copy notes.
constexpr qsizetype kConflictedNameLength = 61;
// A computer file not rewritten for this long belongs to a computer that stopped running.
constexpr double kMaxComputerFileAgeSeconds = 200000;
// The date of an entry whose modification time cannot be read: 1904-01-01T00:00:00Z.
constexpr double kUnknownFileDate = -2082844800;

const QString kMarkerFileName = QStringLiteral("sessions_are_here.json");
const QString kMarkerFilePrefix = QStringLiteral("sessions_are_here");

// The entries of the folder (files and folders, hidden ones included) in name order.
QStringList entriesOf(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The JSON object an entry holds; empty for folders and for anything that is not a
// readable JSON object.
QJsonObject contentOf(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    return jsonfiles::readJsonFileMutableDictionary(path);
}

// When the entry was last written: its last_updated, else its own modification time (not
// that of a link target).
double fileDateOf(const QString& path, const QJsonObject& content)
{
    const auto lastUpdated = content.constFind(QStringLiteral("last_updated"));
    if (lastUpdated != content.constEnd())
        return jsonfiles::dateFromJSON(*lastUpdated);
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return kUnknownFileDate;
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

// Failures are ignored: the next write of the computer info file tries again.
void trash(const QString& path)
{
    workspace::moveToTrash(path);
}

bool passwordIsSet()
{
    const ls_Keychain::ReadResult stored =
        ls_Keychain::stringForKey(storage::keyForComputerPassword());
    return stored.status == ls_Keychain::ReadResult::Status::Found && !stored.value.isEmpty();
}

QJsonObject computerInfo(const QString& storageRoot, const QString& computerId)
{
    QJsonObject info{
        {QStringLiteral("computer_id"), computerId},
        {QStringLiteral("computer_name"), storage::computerName()},
        {QStringLiteral("last_updated"), jsonfiles::JSONDate(Clock::currentDateTime())},
        {QStringLiteral("dropbox_path"), storage::dropBoxFolderGET(storageRoot)},
        {QStringLiteral("uploads_folder"), storage::getDefaultDropBoxUploadsFolder(storageRoot)},
        {QStringLiteral("app_version"), storage::getAppVersionString()},
        // The web application recognises this agent's files by this value.
        {QStringLiteral("platform"), QStringLiteral("osx")},
    };
    if (passwordIsSet())
        info.insert(QStringLiteral("pword_required"), true);
    return info;
}

} // namespace

void vt_ComputerRegistration::writeComputerInfoFileTo(const QString& storageRoot, bool checkOnly)
{
    const QString computersFolder = storage::getRootsPath(storageRoot);
    const QString computerId = storage::getComputerUUID();
    if (computersFolder.isEmpty() || computerId.isEmpty())
        return;
    const QString infoFile =
        paths::appendingPathComponent(computersFolder, computerId + QStringLiteral(".json"));
    if (checkOnly && paths::existsAtPath(infoFile))
        return;

    getRidOfConflictedCopyFiles(storageRoot);
    getRidOfOldComputerFiles(storageRoot);
    getRidOfDuplicateComputerFiles(storageRoot);
    getRidOfDuplicateSessionsAreHereFiles(storageRoot);

    jsonfiles::writeJsonFile(computerInfo(storageRoot, computerId), infoFile);
}

void vt_ComputerRegistration::updateComputerInfo()
{
    storage::resetVantreeFolderCache();
    for (const QString& root : storage::storageFoldersDropBoxGDriveEtc())
        writeComputerInfoFileTo(root, false);
}

void vt_ComputerRegistration::ensureComputerInfo()
{
    for (const QString& root : storage::storageFoldersDropBoxGDriveEtc())
        writeComputerInfoFileTo(root, true);
}

void vt_ComputerRegistration::getRidOfConflictedCopyFiles(const QString& storageRoot)
{
    const QString folder = storage::getRootsPath(storageRoot);
    for (const QString& name : entriesOf(folder)) {
        if (name.size() >= kConflictedNameLength)
            trash(paths::appendingPathComponent(folder, name));
    }
}

void vt_ComputerRegistration::getRidOfOldComputerFiles(const QString& storageRoot)
{
    const QString folder = storage::getRootsPath(storageRoot);
    const double now = Clock::now();
    for (const QString& name : entriesOf(folder)) {
        const QString path = paths::appendingPathComponent(folder, name);
        const QJsonObject content = contentOf(path);
        if (content.isEmpty())
            continue;
        if (std::fabs(fileDateOf(path, content) - now) > kMaxComputerFileAgeSeconds)
            trash(path);
    }
}

void vt_ComputerRegistration::getRidOfDuplicateComputerFiles(const QString& storageRoot)
{
    struct ComputerFile
    {
        QString path;
        QString computerName;
        double date;
    };
    const QString folder = storage::getRootsPath(storageRoot);
    QList<ComputerFile> named;
    for (const QString& name : entriesOf(folder)) {
        const QString path = paths::appendingPathComponent(folder, name);
        const QJsonObject content = contentOf(path);
        const QJsonValue computerName = content.value(QStringLiteral("computer_name"));
        if (computerName.isString())
            named.append({path, computerName.toString(), fileDateOf(path, content)});
    }
    // Within each computer name only the newest files stay; files sharing the newest date
    // all stay.
    for (const ComputerFile& file : named) {
        const bool hasNewer =
            std::any_of(named.begin(), named.end(), [&](const ComputerFile& other) {
                return other.computerName == file.computerName && other.date > file.date;
            });
        if (hasNewer)
            trash(file.path);
    }
}

void vt_ComputerRegistration::getRidOfDuplicateSessionsAreHereFiles(const QString& storageRoot)
{
    const QString folder = storage::getDataFolderPath(storageRoot);
    for (const QString& name : entriesOf(folder)) {
        if (name.startsWith(kMarkerFilePrefix) && name != kMarkerFileName)
            trash(paths::appendingPathComponent(folder, name));
    }
}
