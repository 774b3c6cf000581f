#include "search/DirectoryScan.h"

#include "utils/NativePaths.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace dirscan {

bool forEachEntry(const QString& folder, const std::function<void(const Entry&)>& visit)
{
    const std::optional<QByteArray> native = paths::toNative(folder);
    if (!native || native->isEmpty())
        return false;
    const int fd = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        visit(Entry{name, entry->d_type, fd});
    }
    ::closedir(dir);
    return true;
}

bool isUnreadableFolder(const QString& folder)
{
    const std::optional<QByteArray> native = paths::toNative(folder);
    struct stat status;
    if (!native || native->isEmpty() || ::stat(native->constData(), &status) != 0 ||
        !S_ISDIR(status.st_mode))
        return false;
    const int fd = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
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
