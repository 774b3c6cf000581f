#include "platform/metadata/scan/ScopeWalker.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace scan {

namespace {

std::optional<ItemAttributes::Kind> kindFromDirectoryEntry(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return ItemAttributes::Kind::File;
    case DT_DIR:
        return ItemAttributes::Kind::Directory;
    case DT_LNK:
        return ItemAttributes::Kind::Symlink;
    case DT_UNKNOWN:
        return std::nullopt;
    default:
        return ItemAttributes::Kind::Other;
    }
}

std::optional<ItemAttributes::Kind> kindFromStatus(int folder, const char* name)
{
    struct stat status = {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return ItemAttributes::kindOfMode(status.st_mode);
}

std::string childPath(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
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

void walkFolder(const QString& folder, const std::function<void(ItemAttributes&)>& visit)
{
    std::string root = QFile::encodeName(folder).toStdString();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty() || isPseudoFileSystemPath(root))
        return;

    ItemAttributes entry;
    std::vector<std::string> pending{root};
    std::vector<std::string> subfolders;
    bool atRoot = true;
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        // Below the root, a folder that was replaced by a link since it was listed is not
        // followed either.
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
        if (!atRoot)
            flags |= O_NOFOLLOW;
        atRoot = false;
        const int descriptor = ::open(current.c_str(), flags);
        if (descriptor < 0)
            continue;
        DIR* directory = ::fdopendir(descriptor);
        if (!directory) {
            ::close(descriptor);
            continue;
        }
        subfolders.clear();
        while (const dirent* found = ::readdir(directory)) {
            // Hidden entries, "." and "..".
            if (found->d_name[0] == '.')
                continue;
            std::optional<ItemAttributes::Kind> kind = kindFromDirectoryEntry(found->d_type);
            if (!kind)
                kind = kindFromStatus(descriptor, found->d_name);
            if (!kind)
                continue;
            entry.resetForEntry(current, found->d_name, *kind);
            visit(entry);
            if (*kind == ItemAttributes::Kind::Directory) {
                std::string child = childPath(current, found->d_name);
                if (!isPseudoFileSystemPath(child))
                    subfolders.push_back(std::move(child));
            }
        }
        ::closedir(directory);
        // Reversed, so that the first sub-folder listed is walked first.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            pending.push_back(std::move(*it));
    }
}

} // namespace scan
