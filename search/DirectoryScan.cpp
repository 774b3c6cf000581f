#include "search/DirectoryScan.h"

#include "utils/DirectoryReader.h"
#include "utils/NativePaths.h"

#include <fcntl.h>

namespace dirscan {

bool forEachEntry(const QString& folder, const std::function<void(const Entry&)>& visit)
{
    const std::optional<QByteArray> native = paths::toNative(folder);
    if (!native || native->isEmpty())
        return false;
    dirs::DirectoryReader directory = dirs::DirectoryReader::open(native->constData());
    if (!directory.isOpen())
        return false;
    while (const dirent* entry = directory.next())
        visit(Entry{entry->d_name, entry->d_type, directory.fd()});
    return true;
}

bool isUnreadableFolder(const QString& folder)
{
    const std::optional<QByteArray> native = paths::toNative(folder);
    struct stat status;
    if (!native || native->isEmpty() || ::stat(native->constData(), &status) != 0 ||
        !S_ISDIR(status.st_mode))
        return false;
    return !dirs::DirectoryReader::open(native->constData()).isOpen();
}

bool statEntry(const Entry& entry, struct stat* status)
{
    if (::fstatat(entry.folderFd, entry.name, status, 0) == 0)
        return true;
    return ::fstatat(entry.folderFd, entry.name, status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isFolderEntry(const Entry& entry)
{
    if (entry.type == DT_DIR)
        return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
        return false;
    struct stat status;
    return statEntry(entry, &status) && S_ISDIR(status.st_mode);
}

double modificationSeconds(const struct stat& status)
{
    return double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9;
}

} // namespace dirscan
