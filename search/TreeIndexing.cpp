#include "search/TreeIndexing.h"

#include "search/DirectoryScan.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <vector>

namespace treeindex {

namespace {

const QLatin1String kKeySeparator("__+_");
const QLatin1String kFolderMark("folder");
// Threads of the shared pool that help the building thread read folders.
constexpr int kMaxHelpers = 3;

struct EntryKind
{
    bool isFolder = false;
    bool enter = false; // a real folder, not a link to one
    qint64 size = 0;
};

EntryKind kindOf(const dirscan::Entry& entry)
{
    if (entry.type == DT_DIR)
        return {true, true, 0};
    struct stat status;
    if (entry.type == DT_UNKNOWN &&
        ::fstatat(entry.folderFd, entry.name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(status.st_mode))
        return {true, true, 0};
    if (!dirscan::statEntry(entry, &status))
        return {};
    if (S_ISDIR(status.st_mode))
        return {true, false, 0};
    return {false, false, qint64(status.st_size)};
}

// One folder of the tree: its entries' keys and paths, and its sub-folders to enter.
struct FolderScan
{
    QString path;
    std::vector<std::pair<QString, QString>> entries;
    std::vector<std::unique_ptr<FolderScan>> subFolders;
};

void scanFolder(FolderScan& folder)
{
    dirscan::forEachEntry(folder.path, [&folder](const dirscan::Entry& entry) {
        const QString name = paths::fromNative(entry.name);
        QString path = paths::appendingPathComponent(folder.path, name);
        const EntryKind kind = kindOf(entry);
        if (kind.enter) {
            folder.subFolders.push_back(std::make_unique<FolderScan>());
            folder.subFolders.back()->path = path;
        }
        folder.entries.emplace_back(kind.isFolder ? folderKey(name) : fileKey(name, kind.size),
                                    std::move(path));
    });
}

// The folders still to read, shared by the building thread and its helpers. A helper that
// starts after the walk ended finds nothing to do.
class Walk
{
public:
    explicit Walk(FolderScan* root) { m_pending.push_back(root); }

    // Reads folders until none is left and none is being read.
    void work()
    {
        QMutexLocker lock(&m_lock);
        for (;;) {
            if (m_pending.empty()) {
                if (m_reading == 0) {
                    m_changed.wakeAll();
                    return;
                }
                m_changed.wait(&m_lock);
                continue;
            }
            FolderScan* folder = m_pending.front();
            m_pending.pop_front();
            ++m_reading;
            lock.unlock();
            scanFolder(*folder);
            lock.relock();
            for (const auto& subFolder : folder->subFolders)
                m_pending.push_back(subFolder.get());
            --m_reading;
            m_changed.wakeAll();
        }
    }

private:
    QMutex m_lock;
    QWaitCondition m_changed;
    std::deque<FolderScan*> m_pending;
    int m_reading = 0;
};

// Moves the scanned entries into the index in depth-first order.
void addToIndex(FolderScan& root, vt_FileCompareCache::Index& index)
{
    std::vector<FolderScan*> stack{&root};
    while (!stack.empty()) {
        FolderScan* folder = stack.back();
        stack.pop_back();
        for (auto& [key, path] : folder->entries)
            index[std::move(key)].append(std::move(path));
        for (auto it = folder->subFolders.rbegin(); it != folder->subFolders.rend(); ++it)
            stack.push_back(it->get());
    }
}

} // namespace

QString folderKey(const QString& name)
{
    return name + kKeySeparator + kFolderMark;
}

QString fileKey(const QString& name, qint64 size)
{
    return name + kKeySeparator + QString::number(size);
}

void indexTree(const QString& folder, vt_FileCompareCache::Index& index)
{
    FolderScan root;
    root.path = folder;
    const auto walk = std::make_shared<Walk>(&root);
    const int helpers = std::min(kMaxHelpers, QThread::idealThreadCount() - 1);
    for (int i = 0; i < helpers; ++i)
        QThreadPool::globalInstance()->start([walk] { walk->work(); });
    walk->work();
    addToIndex(root, index);
}

} // namespace treeindex
