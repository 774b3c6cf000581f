#include "search/TreeIndexing.h"

#include "search/DirectoryScan.h"
#include "utils/DirectoryReader.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <cstdint>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace treeindex {

namespace {

// Threads of the shared pool that help the building thread read folders.
constexpr int kMaxHelpers = 3;

// One folder of the tree: its path, its entries' names (in the file-system encoding, one
// after the other) with their sizes (negative for folders), and its sub-folders to enter.
struct FolderScan
{
    std::string native;
    QString path;
    std::string names;
    struct Entry
    {
        std::uint32_t nameLength;
        std::int64_t size;
    };
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<FolderScan>> subFolders;
};

void scanFolder(FolderScan& folder)
{
    dirs::DirectoryReader directory = dirs::DirectoryReader::open(folder.native.c_str());
    if (!directory.isOpen())
        return;
    while (const dirent* found = directory.next()) {
        const dirscan::Entry entry{found->d_name, found->d_type, directory.fd()};
        // A real folder is entered; a link to one is a folder that is not.
        bool enter = entry.type == DT_DIR;
        std::int64_t size = -1;
        struct stat status;
        if (!enter && entry.type == DT_UNKNOWN &&
            ::fstatat(entry.folderFd, entry.name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(status.st_mode))
            enter = true;
        if (!enter)
            size = !dirscan::statEntry(entry, &status) ? 0
                   : S_ISDIR(status.st_mode)           ? -1
                                                       : std::int64_t(status.st_size);
        const std::string_view name(found->d_name);
        if (enter) {
            auto subFolder = std::make_unique<FolderScan>();
            subFolder->native = dirs::childPath(folder.native, name);
            subFolder->path = paths::appendingPathComponent(folder.path, paths::fromNative(name));
            folder.subFolders.push_back(std::move(subFolder));
        }
        folder.names.append(name);
        folder.entries.push_back(FolderScan::Entry{std::uint32_t(name.size()), size});
    }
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

// Moves the scanned entries into the index in depth-first order, freeing each folder's
// scan as it goes.
void addToIndex(FolderScan& root, MatchIndex& index)
{
    std::vector<FolderScan*> stack{&root};
    while (!stack.empty()) {
        FolderScan* folder = stack.back();
        stack.pop_back();
        const std::uint32_t number = index.addFolder(folder->path);
        std::size_t start = 0;
        for (const FolderScan::Entry& entry : folder->entries) {
            index.addItem(number, std::string_view(folder->names).substr(start, entry.nameLength),
                          entry.size);
            start += entry.nameLength;
        }
        std::string().swap(folder->names);
        std::vector<FolderScan::Entry>().swap(folder->entries);
        for (auto it = folder->subFolders.rbegin(); it != folder->subFolders.rend(); ++it)
            stack.push_back(it->get());
    }
}

} // namespace

QString folderKey(const QString& name)
{
    return name + kMatchKeySeparator + kMatchKeyFolderMark;
}

QString fileKey(const QString& name, qint64 size)
{
    return name + kMatchKeySeparator + QString::number(size);
}

void indexTree(const QString& folder, MatchIndex& index)
{
    const std::optional<QByteArray> native = paths::toNative(folder);
    if (!native || native->isEmpty())
        return;
    FolderScan root;
    root.native = native->toStdString();
    root.path = folder;
    const auto walk = std::make_shared<Walk>(&root);
    const int helpers = std::min(kMaxHelpers, QThread::idealThreadCount() - 1);
    for (int i = 0; i < helpers; ++i)
        QThreadPool::globalInstance()->start([walk] { walk->work(); });
    walk->work();
    addToIndex(root, index);
}

} // namespace treeindex
