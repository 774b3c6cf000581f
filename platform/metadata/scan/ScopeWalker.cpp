#include "platform/metadata/scan/ScopeWalker.h"

#include "platform/metadata/extractors/SystemFiles.h"
#include "utils/DirectoryReader.h"
#include "utils/NativePaths.h"

#include <QThread>
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace scan {

namespace {

constexpr int kMaximumWorkers = 4;

struct PendingFolder
{
    std::string path;
    // A folder the caller named: followed when it is a symbolic link.
    bool named = false;
};

// The folders still to be listed, shared by the workers. A worker takes one, lists it and
// hands back the sub-folders it found; the walk ends when nothing is pending and no worker
// is still listing.
class FolderQueue
{
public:
    explicit FolderQueue(std::vector<PendingFolder> folders) : m_pending(std::move(folders)) {}

    std::optional<PendingFolder> take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pending.empty() || m_listing == 0; });
        if (m_pending.empty())
            return std::nullopt;
        PendingFolder folder = std::move(m_pending.back());
        m_pending.pop_back();
        ++m_listing;
        return folder;
    }

    void finish(std::vector<PendingFolder>& found)
    {
        {
            std::lock_guard lock(m_mutex);
            // Reversed, so that the first sub-folder listed comes out first.
            for (auto it = found.rbegin(); it != found.rend(); ++it)
                m_pending.push_back(std::move(*it));
            --m_listing;
        }
        found.clear();
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PendingFolder> m_pending;
    int m_listing = 0;
};

// Visits the entries of one folder and collects its sub-folders.
void listFolder(const PendingFolder& folder, int worker, const WalkOptions& options,
                ItemAttributes& entry, std::vector<PendingFolder>& subfolders,
                const EntryVisitor& visit)
{
    // Whether an item is a system file is decided by the first component of its path.
    const bool leaveOutSystemTrees = options.skipSystemTrees && folder.path == "/";
    // Below a named folder, a folder that was replaced by a link since it was listed is not
    // followed either.
    dirs::DirectoryReader directory = dirs::DirectoryReader::open(
        folder.path.c_str(), folder.named ? dirs::Links::Follow : dirs::Links::DoNotFollow);
    while (const dirent* found = directory.next()) {
        // Hidden entries.
        if (found->d_name[0] == '.')
            continue;
        const std::optional<ItemAttributes::Kind> kind = directory.typeOf(*found);
        if (!kind)
            continue;
        if (leaveOutSystemTrees &&
            extractors::isSystemPath(dirs::childPath(folder.path, found->d_name))) {
            // The removable volumes below /run are the user's: listed, though /run is not.
            if (*kind == ItemAttributes::Kind::Directory &&
                extractors::kRemovableMediaFolder.starts_with(
                    dirs::childPath(folder.path, found->d_name) + '/'))
                subfolders.push_back(
                    PendingFolder{std::string(extractors::kRemovableMediaFolder), false});
            continue;
        }
        entry.resetForEntry(folder.path, found->d_name, *kind, directory.fd());
        visit(worker, entry);
        if (*kind == ItemAttributes::Kind::Directory) {
            std::string child = dirs::childPath(folder.path, found->d_name);
            if (!isPseudoFileSystemPath(child))
                subfolders.push_back(PendingFolder{std::move(child), false});
        }
    }
}

} // namespace

bool isPseudoFileSystemPath(std::string_view path)
{
    for (std::string_view tree : {"/proc", "/sys", "/dev"}) {
        if (path.starts_with(tree) && (path.size() == tree.size() || path[tree.size()] == '/'))
            return true;
    }
    return false;
}

int scanWorkerCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, kMaximumWorkers);
}

namespace {

// A named folder may be a symbolic link: judge where it leads, so a link to /proc is not
// entered either.
bool resolvesIntoPseudoFileSystem(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr && isPseudoFileSystemPath(resolved);
}

} // namespace

void walkFolders(const QStringList& folders, const WalkOptions& options, const EntryVisitor& visit)
{
    std::vector<PendingFolder> named;
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        // A folder that no item can be (its path holds U+0000) is left out.
        std::string path = paths::toNative(*it).value_or(QByteArray()).toStdString();
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (path.empty() || isPseudoFileSystemPath(path) || resolvesIntoPseudoFileSystem(path))
            continue;
        if (options.skipSystemTrees && extractors::isSystemPath(path))
            continue;
        named.push_back(PendingFolder{std::move(path), true});
    }
    FolderQueue queue(std::move(named));
    auto work = [&](int worker) {
        ItemAttributes entry;
        std::vector<PendingFolder> subfolders;
        while (std::optional<PendingFolder> folder = queue.take()) {
            listFolder(*folder, worker, options, entry, subfolders, visit);
            queue.finish(subfolders);
        }
    };
    std::vector<std::jthread> helpers;
    for (int worker = 1; worker < options.workers; ++worker)
        helpers.emplace_back(work, worker);
    work(0);
}

} // namespace scan
