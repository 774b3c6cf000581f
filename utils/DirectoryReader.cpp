#include "utils/DirectoryReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dirs {

namespace {

// O_NONBLOCK: a name swapped for a pipe between listing and opening does not hang the open
// (O_DIRECTORY then refuses it).
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int folderFlags(Links links)
{
    return links == Links::Follow ? kFolderFlags : kFolderFlags | O_NOFOLLOW;
}

} // namespace

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int Descriptor::release()
{
    return std::exchange(m_fd, -1);
}

int Descriptor::closeNow()
{
    const int fd = release();
    return ::close(fd) == 0 ? 0 : errno;
}

EntryType typeOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::File;
    if (S_ISDIR(mode))
        return EntryType::Directory;
    if (S_ISLNK(mode))
        return EntryType::Symlink;
    return EntryType::Other;
}

DirectoryReader DirectoryReader::open(const char* path, Links links)
{
    const int fd = ::open(path, folderFlags(links));
    return DirectoryReader(fd, fd < 0 ? errno : 0);
}

DirectoryReader DirectoryReader::openAt(int parentFd, const char* name, Links links)
{
    const int fd = ::openat(parentFd, name, folderFlags(links));
    return DirectoryReader(fd, fd < 0 ? errno : 0);
}

DirectoryReader::~DirectoryReader()
{
    close();
}

void DirectoryReader::close()
{
    if (m_listing)
        ::closedir(m_listing);
    else if (m_fd >= 0)
        ::close(m_fd);
    m_listing = nullptr;
    m_fd = -1;
}

DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_listing(std::exchange(other.m_listing, nullptr)),
      m_error(other.m_error)
{}

DirectoryReader& DirectoryReader::operator=(DirectoryReader&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_listing = std::exchange(other.m_listing, nullptr);
        m_error = other.m_error;
    }
    return *this;
}

const dirent* DirectoryReader::next()
{
    if (m_error != 0)
        return nullptr;
    if (!m_listing) {
        // The listing takes the folder's descriptor over; fd() stays the same number.
        m_listing = ::fdopendir(m_fd);
        if (!m_listing) {
            m_error = errno;
            return nullptr;
        }
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(m_listing);
        if (!entry) {
            m_error = errno;
            return nullptr;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        return entry;
    }
}

std::optional<EntryType> DirectoryReader::typeOf(const dirent& entry) const
{
    if (std::optional<EntryType> type = listedType(entry))
        return type;
    struct stat status = {};
    if (::fstatat(m_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return typeOfMode(status.st_mode);
}

std::optional<EntryType> listedType(const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG:
        return EntryType::File;
    case DT_DIR:
        return EntryType::Directory;
    case DT_LNK:
        return EntryType::Symlink;
    case DT_UNKNOWN:
        return std::nullopt;
    default:
        return EntryType::Other;
    }
}

std::string childPath(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

} // namespace dirs
