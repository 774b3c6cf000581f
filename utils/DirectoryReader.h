// One way of reading folders straight from the system for every walker of the agent: a
// folder opened by path or relative to its parent's descriptor, never blocking on what is
// not a folder, its entries from readdir with "." and ".." left out, and an entry's type
// from the listing, with one status call only when the file system does not report it.
#pragma once

#include <dirent.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dirs {

// Owns a file descriptor and closes it when it goes.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes now; answers 0 or the error close reported (a late write error on some file
    // systems).
    int closeNow();

private:
    int m_fd = -1;
};

// What an entry is. Anything but a file, a folder or a link (a pipe, a socket, a device)
// is Other.
enum class EntryType
{
    File,
    Directory,
    Symlink,
    Other
};

// The type of an item with this st_mode.
EntryType typeOfMode(mode_t mode);

// Whether opening a folder follows a symbolic link in its last component.
enum class Links
{
    Follow,
    DoNotFollow
};

// An open folder and its listing. The folder's descriptor stays valid while the reader
// lives, for status calls and openat relative to it; the listing itself is set up on the
// first call of next(), so a reader used only for its descriptor costs no listing buffer.
class DirectoryReader
{
public:
    // An open folder, or a reader that is not open (error() tells why).
    static DirectoryReader open(const char* path, Links links = Links::Follow);
    static DirectoryReader openAt(int parentFd, const char* name, Links links = Links::DoNotFollow);

    DirectoryReader() = default;
    ~DirectoryReader();
    DirectoryReader(DirectoryReader&& other) noexcept;
    DirectoryReader& operator=(DirectoryReader&& other) noexcept;
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // The next entry other than "." and "..", in the file system's order; nullptr at the
    // end or when the listing failed (error() then tells). Valid until the next call.
    const dirent* next();

    // 0, or the errno of the failed open or listing.
    int error() const { return m_error; }

    // The entry's type as the listing reports it, else from its status (links not
    // followed); nothing when the entry vanished or cannot be read.
    std::optional<EntryType> typeOf(const dirent& entry) const;

private:
    DirectoryReader(int fd, int error) : m_fd(fd), m_error(error) {}
    void close();

    // The folder's descriptor; once the listing is set up, the listing owns it.
    int m_fd = -1;
    DIR* m_listing = nullptr;
    int m_error = 0;
};

// The entry's type as the listing reports it; nothing when the file system does not tell.
std::optional<EntryType> listedType(const dirent& entry);

// The path of a name in a folder, with one "/" between them.
std::string childPath(std::string_view folder, std::string_view name);

} // namespace dirs
