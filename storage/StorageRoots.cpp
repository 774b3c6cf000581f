// Storage roots: the Dropbox folders of this user, found from the Dropbox client's own
// files, the storage root inside each of them and inside ~/GDrive. Nothing is kept in
// memory: every call reads the client's files and the disk again, and only the result of
// the costly folder search is remembered, in the user default lastBestPath.
#include "storage/StorageRoots.h"

#include "platform/settings/UserDefaults.h"
#include "platform/workspace/RunningProcesses.h"
#include "storage/DataFolderLayout.h"
#include "storage/DropboxClient.h"
#include "storage/StorageLog.h"
#include "utils/Clock.h"
#include "utils/ConditionLog.h"
#include "utils/DirectoryReader.h"
#include "utils/JsonFiles.h"
#include "utils/OutsideFiles.h"
#include "utils/PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <sys/stat.h>

namespace {

const QString kLastBestPathKey = QStringLiteral("lastBestPath");
const QString kStorageRootInDropbox = QStringLiteral("Apps/vantree");
const QString kStorageRootName = QStringLiteral("vantree");

// A storage root found with a marker younger than this is taken at once and cached.
constexpr double kFreshMarkerSeconds = 3000;
// Folders down to this depth below the searched folder are examined.
constexpr int kMaxSearchDepth = 5;
// The host file is a few hundred bytes; anything far larger is not the client's.
constexpr qint64 kMaxHostFileSize = 64 * 1024;
// At most this many Dropbox folders are taken from the account file: every one costs
// existence tests, and maybe a folder search, on every tick.
constexpr int kMaxAccountFolders = 16;

ConditionLog& storageConditions()
{
    static ConditionLog log;
    return log;
}

QString inHome(const QString& relative)
{
    return paths::appendingPathComponent(paths::homeFolder(), relative);
}

bool isDirectory(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The "date" of the marker file inside a candidate folder; 0 when the marker is missing,
// unreadable or has no date.
double markerDate(const QString& candidate)
{
    const QString marker = storage::getMarkerFilePath(candidate);
    if (!paths::existsAtPath(marker))
        return 0;
    return jsonfiles::dateFromJSON(
        jsonfiles::readJsonFileMutableDictionary(marker).value(QStringLiteral("date")));
}

// The depth-first walk below the searched folder. Entries of each folder are taken in
// name order so that ties between candidates are decided the same way on every run.
class VantreeFolderSearch
{
public:
    // The folder with a fresh marker, when one was met; the walk then stopped.
    std::optional<QString> fresh;
    std::optional<QString> best;
    double bestDate = 0;
    std::optional<QString> lastSeen;

    void walk(const QByteArray& folder, int depthOfEntries)
    {
        if (fresh || depthOfEntries > kMaxSearchDepth)
            return;
        for (const QByteArray& name : subfolderNames(folder)) {
            const QByteArray path = folder + '/' + name;
            if (QFile::decodeName(name).toLower() == kStorageRootName) {
                examine(QFile::decodeName(path));
                if (fresh)
                    return;
            }
            walk(path, depthOfEntries + 1);
            if (fresh)
                return;
        }
    }

private:
    void examine(const QString& candidate)
    {
        lastSeen = candidate;
        const double date = markerDate(candidate);
        if (date <= bestDate)
            return;
        if (Clock::now() - date < kFreshMarkerSeconds) {
            fresh = candidate;
            return;
        }
        best = candidate;
        bestDate = date;
    }

    // The names of the real folders in the folder (symbolic links are not followed).
    static QList<QByteArray> subfolderNames(const QByteArray& folder)
    {
        QList<QByteArray> names;
        dirs::DirectoryReader listing = dirs::DirectoryReader::open(folder.constData());
        while (const dirent* entry = listing.next()) {
            if (listing.typeOf(*entry) == dirs::EntryType::Directory)
                names.append(QByteArray(entry->d_name));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// True for the file system's root and the kernel's trees (/proc, /sys, /dev and anything
// below them), by the path's text or by where its links lead: no client syncs them, and a
// search for the storage root below them would walk the whole disk or never end.
bool isSystemFolder(const QString& path)
{
    const auto isSystemPath = [](const QString& clean) {
        if (clean == QLatin1String("/"))
            return true;
        for (const QLatin1String tree :
             {QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev")}) {
            if (clean == tree || (clean.startsWith(tree) && clean.at(tree.size()) == u'/'))
                return true;
        }
        return false;
    };
    if (isSystemPath(QDir::cleanPath(path)))
        return true;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !resolved.isEmpty() && isSystemPath(resolved);
}

// False, with one log line per folder, for a folder that may not be a Dropbox folder.
bool mayBeDropboxFolder(const QString& path)
{
    if (!isSystemFolder(path))
        return true;
    if (storageConditions().begins(QStringLiteral("system folder ") + path))
        qCInfo(lcStorage, "Not a Dropbox folder: %s", qUtf8Printable(path));
    return false;
}

// The lines of the text, split at any line break (CR LF counting as one).
QStringList linesOf(const QString& text)
{
    static const QRegularExpression lineBreak(
        QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    return text.split(lineBreak);
}

} // namespace

std::optional<QJsonObject> storage::getDropboxInfoJSONDict()
{
    const QString accountFile = inHome(QStringLiteral(".dropbox/info.json"));
    if (!paths::existsAtPath(accountFile))
        return std::nullopt;
    return jsonfiles::readJsonFileMutableDictionary(accountFile);
}

std::optional<QString> storage::getHostFileContents()
{
    const outside_files::ReadResult hostFile = outside_files::readRegularFile(
        inHome(QStringLiteral(".dropbox/host.db")), kMaxHostFileSize);
    if (hostFile.outcome != outside_files::ReadOutcome::Read)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(hostFile.bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> storage::dropboxPathOLD()
{
    const std::optional<QString> contents = getHostFileContents();
    if (!contents)
        return std::nullopt;
    const QStringList lines = linesOf(*contents);
    if (lines.size() < 2)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(lines.at(1).trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8.decode(decoded.decoded);
    if (utf8.hasError() || !paths::existsAtPath(path) || !mayBeDropboxFolder(path))
        return std::nullopt;
    return path;
}

void storage::digForDropboxFolders(QStringList& folders)
{
    QDir home(paths::homeFolder());
    home.setNameFilters({QStringLiteral("Dropbox *")});
    home.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot |
                   QDir::CaseSensitive);
    home.setSorting(QDir::Name);
    for (const QString& name : home.entryList()) {
        if (!name.startsWith(QLatin1String("Dropbox ")))
            continue;
        const QString path = home.absoluteFilePath(name);
        if (!folders.contains(path) && isDirectory(path))
            folders.append(path);
    }
}

QStringList storage::dropBoxFolderGETAll()
{
    QStringList folders;
    if (const std::optional<QJsonObject> accounts = getDropboxInfoJSONDict()) {
        bool capped = false;
        for (auto account = accounts->begin(); account != accounts->end() && !capped; ++account) {
            const QJsonValue path = account.value().toObject().value(QStringLiteral("path"));
            if (!path.isString() || path.toString().isEmpty() ||
                !mayBeDropboxFolder(path.toString()))
                continue;
            capped = folders.size() == kMaxAccountFolders;
            if (!capped)
                folders.append(path.toString());
        }
        const QString capCondition = QStringLiteral("account folder cap");
        if (!capped)
            storageConditions().ends(capCondition);
        else if (storageConditions().begins(capCondition))
            qCInfo(lcStorage,
                   "~/.dropbox/info.json names more than %d Dropbox folders: only the first %d are "
                   "used",
                   kMaxAccountFolders, kMaxAccountFolders);
    }
    if (!folders.isEmpty())
        return folders;

    if (const std::optional<QString> hostFolder = dropboxPathOLD()) {
        folders.append(*hostFolder);
        digForDropboxFolders(folders);
        return folders;
    }
    const QString defaultFolder = inHome(QStringLiteral("Dropbox"));
    if (paths::existsAtPath(defaultFolder))
        folders.append(defaultFolder);
    return folders;
}

QString storage::dropBoxFolderGET(const QString& path)
{
    for (const QString& folder : dropBoxFolderGETAll()) {
        if (paths::isInsideFolder(path, folder))
            return folder;
    }
    const QString defaultFolder = inHome(QStringLiteral("Dropbox"));
    return paths::existsAtPath(defaultFolder) ? defaultFolder : QString();
}

std::optional<QString> storage::findVantreeFolder(const QString& folder)
{
    const QString cached = UserDefaults::value(kLastBestPathKey).toString();
    if (paths::existsAtPath(cached))
        return cached;
    UserDefaults::remove(kLastBestPathKey);
    if (folder.isEmpty())
        return std::nullopt;

    VantreeFolderSearch search;
    QByteArray root = QFile::encodeName(folder);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    search.walk(root, 1);
    if (search.fresh) {
        UserDefaults::setValue(kLastBestPathKey, *search.fresh);
        return search.fresh;
    }
    return search.best ? search.best : search.lastSeen;
}

void storage::resetVantreeFolderCache()
{
    UserDefaults::remove(kLastBestPathKey);
}

std::optional<QString> storage::dropBoxFolderVanTree(const QString& dropboxFolder)
{
    if (dropboxFolder.isEmpty())
        return std::nullopt;
    const QString candidate = paths::appendingPathComponent(dropboxFolder, kStorageRootInDropbox);
    if (paths::existsAtPath(getMarkerFilePath(candidate)))
        return candidate;
    const std::optional<QString> found = findVantreeFolder(dropboxFolder);
    if (found && paths::existsAtPath(*found))
        return found;
    return std::nullopt;
}

QStringList storage::dropBoxFolderVanTreeAll()
{
    QStringList roots;
    for (const QString& folder : dropBoxFolderGETAll()) {
        if (const std::optional<QString> root = dropBoxFolderVanTree(folder))
            roots.append(*root);
    }
    return roots;
}

std::optional<QString> storage::googleDriveFolder()
{
    const QString folder = inHome(QStringLiteral("GDrive"));
    if (!paths::existsAtPath(folder))
        return std::nullopt;
    return folder;
}

std::optional<QString> storage::googleDriveFolderVanTree(bool createWhenMissing)
{
    const std::optional<QString> drive = googleDriveFolder();
    if (!drive)
        return std::nullopt;
    const QString root = paths::appendingPathComponent(*drive, kStorageRootInDropbox);
    if (createWhenMissing && !paths::existsAtPath(root))
        QDir().mkpath(root);
    return root;
}

QStringList storage::storageFoldersDropBoxGDriveEtc(bool createWhenMissing)
{
    QStringList roots = dropBoxFolderVanTreeAll();
    if (const std::optional<QString> driveRoot = googleDriveFolderVanTree(createWhenMissing))
        roots.append(*driveRoot);
    return roots;
}

bool storage::isDropboxRunning()
{
    const QList<workspace::RunningProcess> processes = workspace::runningProcesses();
    return std::any_of(processes.begin(), processes.end(), dropbox_client::isClient);
}
