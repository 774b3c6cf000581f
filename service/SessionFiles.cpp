// Session files: the web application keeps one file per live web session directly in a
// storage root's sessions folder; the service lists them to decide whether to poll and
// deletes the ones that have gone stale.
#include "service/SessionFiles.h"

#include "platform/workspace/Workspace.h"
#include "service/ServiceLog.h"
#include "storage/DataFolderLayout.h"
#include "storage/StorageRoots.h"
#include "utils/Clock.h"
#include "utils/ConditionLog.h"
#include "utils/DirectoryReader.h"
#include "utils/JsonFiles.h"
#include "utils/PathRules.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <time.h>

namespace {

// A session file more than this many seconds away from now, either way, is stale.
const double kStaleSessionSeconds = 2000.0;
// At most this many sessions of one root count, the most recently changed ones: the list
// travels with every exchange, once a second.
constexpr qsizetype kMaxLiveSessions = 1000;

struct SessionFile
{
    QByteArray fileName;
    unsigned char type = DT_UNKNOWN; // as the folder listing reports it
    timespec modified{};             // read only when the files must be ranked

    // The session name: the file name without its ".json".
    QString name() const { return QFile::decodeName(fileName.chopped(5)); }
    QString path(const QString& folder) const
    {
        return paths::appendingPathComponent(folder, QFile::decodeName(fileName));
    }
};

ConditionLog& tooManySessions()
{
    static ConditionLog log;
    return log;
}

bool isSessionFileName(const QByteArray& name)
{
    // The extension is exactly "json"; hidden names (".json" among them) are no sessions.
    return !name.startsWith('.') && name.endsWith(".json");
}

// Regular files (links followed) pass; with withDate their modification time is read as well.
bool statRegularFile(int folder, SessionFile& file, bool withDate)
{
    if (file.type == DT_REG && !withDate)
        return true;
    struct stat info;
    if (::fstatat(folder, file.fileName.constData(), &info, 0) != 0 || !S_ISREG(info.st_mode))
        return false;
    file.modified = info.st_mtim;
    return true;
}

bool newerFirst(const SessionFile& a, const SessionFile& b)
{
    if (a.modified.tv_sec != b.modified.tv_sec)
        return a.modified.tv_sec > b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec)
        return a.modified.tv_nsec > b.modified.tv_nsec;
    return a.fileName < b.fileName;
}

// The regular files directly in the folder whose extension is exactly "json", hidden
// entries (a leading "." or a name in the folder's ".hidden") left out. Subfolders are not
// entered. The listing runs every second, so file types come from the listing itself where
// it tells them, and contents are never read. When there are more than rankAbove files,
// each one's modification time is read as well.
QList<SessionFile> readSessionFolder(const QString& folder, qsizetype rankAbove)
{
    dirs::DirectoryReader listing =
        dirs::DirectoryReader::open(QFile::encodeName(folder).constData());
    if (!listing.isOpen())
        return {};
    QList<SessionFile> candidates;
    while (const dirent* entry = listing.next()) {
        const QByteArray name(entry->d_name);
        if (isSessionFileName(name) &&
            (entry->d_type == DT_REG || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN))
            candidates.append({name, entry->d_type});
    }
    QList<SessionFile> files;
    if (!candidates.isEmpty()) {
        QSet<QByteArray> hidden;
        for (const QString& hiddenName : workspace::hiddenNamesInFolder(folder))
            hidden.insert(QFile::encodeName(hiddenName));
        const bool ranked = candidates.size() > rankAbove;
        for (SessionFile& file : candidates) {
            if (!hidden.contains(file.fileName) && statRegularFile(listing.fd(), file, ranked))
                files.append(std::move(file));
        }
    }
    return files;
}

bool operator==(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The newest files of crowded sessions folders, reused while the folder itself stays
// unchanged: ranking 100,000 files costs a stat of each, every second. Any file created,
// removed or renamed in the folder changes its modification time and ends the reuse.
class CrowdedFolders
{
public:
    std::optional<QList<SessionFile>> find(const QString& folder, const struct stat& info)
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_folders.constFind(folder);
        if (found == m_folders.constEnd() || found->device != info.st_dev ||
            found->inode != info.st_ino || !(found->modified == info.st_mtim))
            return std::nullopt;
        return found->newest;
    }

    // Keeps the newest files listed from the folder as it was before the listing began.
    // A folder changed shortly before is not kept: a file system with coarse times could
    // give a later change the same time.
    void store(const QString& folder, const struct stat& before, const timespec& listedAt,
               const QList<SessionFile>& newest)
    {
        QMutexLocker lock(&m_mutex);
        m_folders.remove(folder);
        if (listedAt.tv_sec - before.st_mtim.tv_sec <= kSettledFolderSeconds)
            return;
        if (m_folders.size() >= kMaxCrowdedFolders)
            m_folders.clear();
        m_folders.insert(folder, {before.st_dev, before.st_ino, before.st_mtim, newest});
    }

    void forget(const QString& folder)
    {
        QMutexLocker lock(&m_mutex);
        m_folders.remove(folder);
    }

private:
    static constexpr qint64 kSettledFolderSeconds = 2;
    static constexpr qsizetype kMaxCrowdedFolders = 64;

    struct Folder
    {
        dev_t device;
        ino_t inode;
        timespec modified;
        QList<SessionFile> newest;
    };
    QMutex m_mutex;
    QHash<QString, Folder> m_folders;
};

CrowdedFolders& crowdedFolders()
{
    static CrowdedFolders folders;
    return folders;
}

// The session files that count as live: all of them, or, beyond kMaxLiveSessions, the most
// recently changed ones (logged once while the folder holds more).
QList<SessionFile> liveSessionFiles(const QString& folder)
{
    struct stat before;
    const bool measured = ::stat(QFile::encodeName(folder).constData(), &before) == 0;
    if (measured) {
        if (std::optional<QList<SessionFile>> newest = crowdedFolders().find(folder, before))
            return *newest;
    }
    timespec listedAt{};
    ::clock_gettime(CLOCK_REALTIME, &listedAt);
    QList<SessionFile> files = readSessionFolder(folder, kMaxLiveSessions);
    if (files.size() <= kMaxLiveSessions) {
        crowdedFolders().forget(folder);
        tooManySessions().ends(folder);
        return files;
    }
    std::partial_sort(files.begin(), files.begin() + kMaxLiveSessions, files.end(), newerFirst);
    if (tooManySessions().begins(folder))
        qCInfo(lcService, "%lld session files in %s: only the newest %lld count",
               static_cast<long long>(files.size()), qUtf8Printable(folder),
               static_cast<long long>(kMaxLiveSessions));
    files.resize(kMaxLiveSessions);
    if (measured)
        crowdedFolders().store(folder, before, listedAt, files);
    return files;
}

QString sessionsFolder(const QString& storageRoot)
{
    return storageRoot.isEmpty() ? QString() : storage::getSessionsFolderPath(storageRoot);
}

} // namespace

std::optional<service::SessionTable> service::get_sessions(const QString& storageRoot,
                                                           bool readSessionFiles)
{
    // Every caller asks for names and locations only; the files' contents are not read.
    Q_UNUSED(readSessionFiles);
    const QString folder = sessionsFolder(storageRoot);
    if (folder.isEmpty())
        return std::nullopt;
    SessionTable table;
    for (const SessionFile& file : liveSessionFiles(folder)) {
        table.insert(file.name(), QJsonObject{{QStringLiteral("session_file_url"),
                                               QUrl::fromLocalFile(file.path(folder)).toString()}});
    }
    if (table.isEmpty())
        return std::nullopt;
    return table;
}

void service::checkForUserHungUp()
{
    for (const QString& storageRoot : storage::storageFoldersDropBoxGDriveEtc())
        eraseOldOSSessions(storageRoot);
}

void service::eraseOldOSSessions(const QString& storageRoot)
{
    const QString folder = sessionsFolder(storageRoot);
    if (folder.isEmpty())
        return;
    const double now = Clock::now();
    // Every session file is judged, not only those that count as live, so that stale ones
    // beyond the limit go too.
    for (const SessionFile& file :
         readSessionFolder(folder, std::numeric_limits<qsizetype>::max())) {
        // A missing or unusable date reads as 0, the epoch: such a file is always stale, and
        // so is one that cannot be read (no regular file, or far too large).
        const QString path = file.path(folder);
        const QJsonObject content = jsonfiles::readJsonFileMutableDictionary(path);
        const double date = jsonfiles::dateFromJSON(content.value(QLatin1String("date")));
        if (std::fabs(now - date) > kStaleSessionSeconds)
            QFile::remove(path); // a failure is retried by the next tick
    }
}
