// The listings a search request answers without search text: the computer list, the roots,
// plain folders, and the iCloud and iPhoto folders, which list differently.
#include "search/Listings.h"

#include "platform/keychain/ls_Keychain.h"
#include "platform/workspace/Workspace.h"
#include "search/DirectoryScan.h"
#include "search/ItemRecords.h"
#include "search/RecordMaking.h"
#include "search/SpotlightSearch.h"
#include "storage/ComputerIdentity.h"
#include "storage/HomeVolumes.h"
#include "utils/DirectoryReader.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <QSet>
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

const QLatin1String kMasters("Masters");
// A folder's status calls are shared by threads, one for each this many entries, at most
// four.
constexpr size_t kEntriesPerStatThread = 4096;
constexpr size_t kMaxStatThreads = 4;
// The content type of every image.
const QLatin1String kImageContentType("public.image");

// Calls visit(entry, name) for every entry of the folder that the file manager shows: names
// beginning with "." and the names in the folder's ".hidden" file are left out.
template <typename Visit> void forEachVisibleEntry(const QString& folder, Visit&& visit)
{
    // Paths are taken literally but must be absolute: a relative path (or one with a
    // leading "~") would otherwise name a folder below the agent's working directory.
    if (!folder.startsWith(QLatin1Char('/')))
        return;
    const QStringList hiddenList = workspace::hiddenNamesInFolder(folder);
    const QSet<QString> hidden(hiddenList.begin(), hiddenList.end());
    dirscan::forEachEntry(folder, [&](const dirscan::Entry& entry) {
        if (entry.name[0] == '.')
            return;
        const QString name = paths::fromNative(entry.name);
        if (!hidden.isEmpty() && hidden.contains(name))
            return;
        visit(entry, name);
    });
}

bool lastComponentIsMasters(const QString& path)
{
    return paths::lastPathComponent(path) == kMasters;
}

} // namespace

ItemRecords search::doListing(const QString& path)
{
    if (path.isEmpty())
        return doRoots();
    const QString iPhotoLibrary = storage::iPhotoPath();
    if (!iPhotoLibrary.isEmpty() && path.contains(iPhotoLibrary))
        return doIPhotoListing(path);
    if (path == storage::iCloudPath())
        return doICloudListing(path);
    return doFolderListing(path);
}

ItemRecords search::doComputerList()
{
    // The empty path, sent back as search_dir, asks for the roots.
    ItemRecord computer;
    computer.dir = true;
    computer.display = storage::computerName();
    // A store that cannot be read says nothing about the password: the key is left out.
    const ls_Keychain::ReadResult password =
        ls_Keychain::stringForKey(storage::keyForComputerPassword());
    computer.pwordRequired =
        password.status == ls_Keychain::ReadResult::Status::Found && !password.value.isEmpty();
    return {computer};
}

ItemRecords search::doRoots()
{
    ItemRecords roots;
    const QStringList rootPaths = storage::homeVolumePaths();
    for (const QString& root : rootPaths) {
        // A standard folder the user never made has nothing to show.
        if (paths::existsAtPath(root))
            roots.append(fileInfoDict(root));
    }
    return roots;
}

ItemRecords search::doFolderListing(const QString& path)
{
    // The names first; then the status calls, on several threads in a large folder (they
    // are most of a listing's time, and each waits on the file system alone); then the
    // records, in listing order.
    struct Listed
    {
        std::string native;
        unsigned char type;
        QString name;
        std::optional<struct stat> status;
    };
    std::vector<Listed> entries;
    // The folder stays open for the status calls.
    dirs::Descriptor folder;
    forEachVisibleEntry(path, [&](const dirscan::Entry& entry, const QString& name) {
        if (!folder.valid())
            folder = dirs::Descriptor(::fcntl(entry.folderFd, F_DUPFD_CLOEXEC, 0));
        entries.push_back(Listed{entry.name, entry.type, name, std::nullopt});
    });
    const size_t threads =
        std::clamp<size_t>(entries.size() / kEntriesPerStatThread, 1, kMaxStatThreads);
    auto statFrom = [&](size_t first) {
        for (size_t i = first; i < entries.size(); i += threads) {
            struct stat status;
            const dirscan::Entry entry{entries[i].native.c_str(), entries[i].type, folder.get()};
            if (dirscan::statEntry(entry, &status))
                entries[i].status = status;
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back(statFrom, t);
        statFrom(0);
    }
    ItemRecords listing;
    listing.reserve(qsizetype(entries.size()));
    records::IPhotoLibrary library;
    for (Listed& entry : entries) {
        listing.append(records::recordFromStatus(paths::appendingPathComponent(path, entry.name),
                                                 entry.name,
                                                 entry.status ? &*entry.status : nullptr, library));
    }
    return listing;
}

ItemRecords search::doICloudListing(const QString& path)
{
    ItemRecords listing = doFolderListing(path);
    // App folders are named like com~apple~TextEdit: show the last part.
    for (ItemRecord& record : listing)
        record.display = record.display.section(QLatin1Char('~'), -1);
    return listing;
}

ItemRecords search::doIPhotoListing(const QString& path)
{
    // The library opens on its Masters folder; Masters and the folders directly inside it
    // list as folders; a folder two levels below Masters shows every image beneath it.
    if (path == storage::iPhotoPath())
        return doFolderListing(paths::appendingPathComponent(path, kMasters));
    if (lastComponentIsMasters(path))
        return doFolderListing(path);
    const QString parent = paths::deletingLastPathComponent(path);
    if (lastComponentIsMasters(parent))
        return doFolderListing(path);
    if (lastComponentIsMasters(paths::deletingLastPathComponent(parent)))
        return doSpotlightSearch(path, kImageContentType, QString(), QString());
    return doFolderListing(path);
}

QStringList search::getSubFolders(const QString& path)
{
    const QString folder = path.isEmpty() ? QStringLiteral("/") : path;
    QStringList subFolders;
    records::IPhotoLibrary library;
    forEachVisibleEntry(folder, [&](const dirscan::Entry& entry, const QString& name) {
        if (!dirscan::isFolderEntry(entry))
            return;
        const QString child = paths::appendingPathComponent(folder, name);
        if (!records::sealedPackage(child, true, library))
            subFolders.append(child);
    });
    return subFolders;
}
