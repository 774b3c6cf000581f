#include "platform/fileops/FileOperations.h"

#include "utils/DirectoryReader.h"
#include "utils/NativePaths.h"
#include "utils/PageBuffer.h"
#include "utils/PathRules.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fileops {
namespace {

// Size of the read buffers: large enough that system calls cost little next to the copying.
constexpr size_t kBufferSize = size_t(1) << 20;
// Bytes asked of one copy_file_range call.
constexpr size_t kOffloadChunk = size_t(1) << 30;
// Longest file name the file systems accept, in bytes.
constexpr size_t kNameMax = NAME_MAX;
constexpr char kTemporaryPrefix[] = ".vantree-partial-";

using NativePath = std::string;

// The path's bytes, or nothing when no item can have the name.
std::optional<NativePath> native(const QString& path)
{
    const std::optional<QByteArray> bytes = paths::toNative(path);
    if (!bytes)
        return std::nullopt;
    return bytes->toStdString();
}

QString errorText(int error)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

// Repeats a system call that a signal interrupted.
template <typename Call> auto retryOnInterrupt(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

using dirs::Descriptor;

// The folder and the last name of a path, trailing separators ignored.
struct PathParts
{
    NativePath folder;
    std::string name;
};

PathParts splitPath(NativePath path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? NativePath("/") : path.substr(0, slash), path.substr(slash + 1)};
}

using dirs::childPath;

// The entry names of a folder except "." and "..", sorted; answers 0 or the error.
int listFolder(const NativePath& folder, std::vector<std::string>& names)
{
    dirs::DirectoryReader directory = dirs::DirectoryReader::open(folder.c_str());
    while (const dirent* entry = directory.next())
        names.emplace_back(entry->d_name);
    std::sort(names.begin(), names.end());
    return directory.error();
}

// Reads until the buffer is full or the file ends; answers the bytes read, or -1.
ssize_t readFully(int fd, char* buffer, size_t size)
{
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got =
            retryOnInterrupt([&] { return ::read(fd, buffer + filled, size - filled); });
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += size_t(got);
    }
    return ssize_t(filled);
}

// ------------------------------------------------------------------------------------------
// Comparison

class TreeComparer
{
public:
    bool equal(const NativePath& first, const NativePath& second)
    {
        struct stat a, b;
        if (::lstat(first.c_str(), &a) != 0 || ::lstat(second.c_str(), &b) != 0)
            return false;
        if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT))
            return false;
        if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            return true;
        switch (a.st_mode & S_IFMT) {
        case S_IFREG:
            return a.st_size == b.st_size && equalFiles(first, second);
        case S_IFDIR:
            return equalFolders(first, second);
        case S_IFLNK: {
            const std::string target = linkTarget(first);
            return !target.empty() && target == linkTarget(second);
        }
        default:
            return a.st_rdev == b.st_rdev;
        }
    }

private:
    bool equalFiles(const NativePath& first, const NativePath& second)
    {
        // Non-blocking, so that an item replaced by a pipe meanwhile cannot hold the walk.
        const Descriptor a(::open(first.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        const Descriptor b(::open(second.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!a.valid() || !b.valid())
            return false;
        ::posix_fadvise(a.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        ::posix_fadvise(b.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        if (!m_first) {
            m_first.emplace(kBufferSize);
            m_second.emplace(kBufferSize);
        }
        for (;;) {
            const ssize_t gotFirst = readFully(a.get(), m_first->data(), kBufferSize);
            const ssize_t gotSecond = readFully(b.get(), m_second->data(), kBufferSize);
            if (gotFirst < 0 || gotSecond < 0 || gotFirst != gotSecond)
                return false;
            if (gotFirst == 0)
                return true;
            if (std::memcmp(m_first->data(), m_second->data(), size_t(gotFirst)) != 0)
                return false;
        }
    }

    bool equalFolders(const NativePath& first, const NativePath& second)
    {
        std::vector<std::string> namesFirst, namesSecond;
        if (listFolder(first, namesFirst) != 0 || listFolder(second, namesSecond) != 0)
            return false;
        if (namesFirst != namesSecond)
            return false;
        return std::all_of(namesFirst.begin(), namesFirst.end(), [&](const std::string& name) {
            return equal(childPath(first, name), childPath(second, name));
        });
    }

    static std::string linkTarget(const NativePath& path)
    {
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return {};
        target.resize(size_t(length));
        return target;
    }

    std::optional<PageBuffer> m_first;
    std::optional<PageBuffer> m_second;
};

// ------------------------------------------------------------------------------------------
// Copying, moving, removing

// Where a tree operation failed: the stage, the system error and the failing item's path
// relative to the top item ("" for the top item itself).
struct Failure
{
    enum Stage
    {
        None,
        Reading,
        Writing,
        Removing,
        IntoItself
    };
    Stage stage = None;
    int error = 0;
    std::string relative;

    explicit operator bool() const { return stage != None; }
};

std::string relativeChild(const std::string& relative, const std::string& name)
{
    return relative.empty() ? name : relative + '/' + name;
}

// Errors of a kernel copy that come from the written side.
bool isWritingError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

// Errors of copy_file_range that only mean the kernel cannot offload this pair of files.
bool offloadUnavailable(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF || error == ETXTBSY;
}

// Copies one tree below a new name. Every item it makes is created exclusively, so it
// never writes into an item it did not create.
class TreeCopier
{
public:
    // Copies the item at source to target (which must not exist). created tells whether
    // target itself was made, so that the caller knows whether it has something to remove.
    Failure copy(const NativePath& source, const NativePath& target, const std::string& relative,
                 bool& created)
    {
        created = false;
        struct stat info;
        if (::lstat(source.c_str(), &info) != 0)
            return {Failure::Reading, errno, relative};
        switch (info.st_mode & S_IFMT) {
        case S_IFREG:
            return copyFile(source, info, target, relative, created);
        case S_IFDIR:
            return copyFolder(source, info, target, relative, created);
        case S_IFLNK:
            return copyLink(source, info, target, relative, created);
        case S_IFIFO:
            if (::mkfifo(target.c_str(), info.st_mode & 0777) != 0)
                return {Failure::Writing, errno, relative};
            created = true;
            return keepTimes(target, info, relative, AT_SYMLINK_NOFOLLOW);
        default:
            return {Failure::Reading, ENOTSUP, relative};
        }
    }

private:
    static mode_t keptMode(const struct stat& info) { return info.st_mode & 01777; }

    static Failure keepTimes(const NativePath& target, const struct stat& info,
                             const std::string& relative, int flags)
    {
        const timespec times[2] = {info.st_atim, info.st_mtim};
        if (::utimensat(AT_FDCWD, target.c_str(), times, flags) != 0)
            return {Failure::Writing, errno, relative};
        return {};
    }

    Failure copyFile(const NativePath& source, const struct stat& info, const NativePath& target,
                     const std::string& relative, bool& created)
    {
        const Descriptor in(retryOnInterrupt([&] {
            return ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        }));
        if (!in.valid())
            return {Failure::Reading, errno, relative};
        Descriptor out(retryOnInterrupt(
            [&] { return ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); }));
        if (!out.valid())
            return {Failure::Writing, errno, relative};
        created = true;
        if (Failure failure = copyData(in.get(), out.get(), relative))
            return failure;
        if (::fchmod(out.get(), keptMode(info)) != 0)
            return {Failure::Writing, errno, relative};
        const timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(out.get(), times) != 0)
            return {Failure::Writing, errno, relative};
        if (const int error = out.closeNow())
            return {Failure::Writing, error, relative};
        return {};
    }

    // All data from in to out: a reflink when the file system can share the extents, else
    // the kernel's own copy, else reads and writes.
    Failure copyData(int in, int out, const std::string& relative)
    {
        if (::ioctl(out, FICLONE, in) == 0)
            return {};
        // Sequential reading doubles the read-ahead, for the kernel's copy as for ours.
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        for (;;) {
            const ssize_t copied = retryOnInterrupt(
                [&] { return ::copy_file_range(in, nullptr, out, nullptr, kOffloadChunk, 0); });
            if (copied > 0)
                continue;
            if (copied == 0)
                break;
            if (offloadUnavailable(errno))
                break;
            return {isWritingError(errno) ? Failure::Writing : Failure::Reading, errno, relative};
        }
        // Whatever the kernel copy left (all of it when it is unavailable, nothing when it
        // reached the end; files whose size the kernel reports as 0 are read through here).
        if (!m_buffer)
            m_buffer.emplace(kBufferSize);
        for (;;) {
            const ssize_t got =
                retryOnInterrupt([&] { return ::read(in, m_buffer->data(), kBufferSize); });
            if (got < 0)
                return {Failure::Reading, errno, relative};
            if (got == 0)
                return {};
            for (ssize_t written = 0; written < got;) {
                const ssize_t put = retryOnInterrupt([&] {
                    return ::write(out, m_buffer->data() + written, size_t(got - written));
                });
                if (put < 0)
                    return {Failure::Writing, errno, relative};
                written += put;
            }
        }
    }

    Failure copyFolder(const NativePath& source, const struct stat& info, const NativePath& target,
                       const std::string& relative, bool& created)
    {
        std::vector<std::string> names;
        if (const int error = listFolder(source, names))
            return {Failure::Reading, error, relative};
        if (::mkdir(target.c_str(), 0700) != 0)
            return {Failure::Writing, errno, relative};
        created = true;
        for (const std::string& name : names) {
            bool childCreated = false;
            if (Failure failure = copy(childPath(source, name), childPath(target, name),
                                       relativeChild(relative, name), childCreated))
                return failure;
        }
        if (::chmod(target.c_str(), keptMode(info)) != 0)
            return {Failure::Writing, errno, relative};
        return keepTimes(target, info, relative, 0);
    }

    static Failure copyLink(const NativePath& source, const struct stat& info,
                            const NativePath& target, const std::string& relative, bool& created)
    {
        std::string linkTarget(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(source.c_str(), linkTarget.data(), linkTarget.size());
        if (length < 0)
            return {Failure::Reading, errno, relative};
        if (size_t(length) == linkTarget.size())
            return {Failure::Reading, ENAMETOOLONG, relative};
        linkTarget.resize(size_t(length));
        if (::symlink(linkTarget.c_str(), target.c_str()) != 0)
            return {Failure::Writing, errno, relative};
        created = true;
        return keepTimes(target, info, relative, AT_SYMLINK_NOFOLLOW);
    }

    std::optional<PageBuffer> m_buffer;
};

// Removes the item and, for a folder, everything in it, going on past failures. Answers the
// first failure; removedAny tells whether anything at all was removed.
Failure removeTree(const NativePath& path, const std::string& relative, bool& removedAny)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return {Failure::Removing, errno, relative};
    Failure first;
    if (S_ISDIR(info.st_mode)) {
        std::vector<std::string> names;
        if (const int error = listFolder(path, names))
            first = {Failure::Removing, error, relative};
        for (const std::string& name : names) {
            Failure failure =
                removeTree(childPath(path, name), relativeChild(relative, name), removedAny);
            if (failure && !first)
                first = failure;
        }
        if (::rmdir(path.c_str()) != 0) {
            if (!first)
                first = {Failure::Removing, errno, relative};
        } else {
            removedAny = true;
        }
    } else if (::unlink(path.c_str()) != 0) {
        first = {Failure::Removing, errno, relative};
    } else {
        removedAny = true;
    }
    return first;
}

void removeQuietly(const NativePath& path)
{
    bool removedAny = false;
    removeTree(path, {}, removedAny);
}

// A hidden name beside the destination under which the copy is made:
// ".vantree-partial-XXXXXX-<name>", the name shortened to fit the file system's limit.
std::string temporaryName(const std::string& name)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string result = kTemporaryPrefix;
    for (int i = 0; i < 6; ++i)
        result += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    result += '-';
    size_t room = kNameMax - result.size();
    if (name.size() > room) {
        // Cut between characters, never inside a UTF-8 sequence.
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
            --room;
        return result + name.substr(0, room);
    }
    return result + name;
}

// Renames the finished copy into place without replacing anything that appeared there
// meanwhile; answers 0 or the error.
int placeWithoutReplacing(const NativePath& from, const NativePath& to, bool isFolder)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the no-replace rename: a hard link is just as exclusive for
    // files; for folders, test and rename.
    if (!isFolder) {
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno;
        ::unlink(from.c_str());
        return 0;
    }
    struct stat info;
    if (::lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// True when the folder lies inside the tree at source (or is it), both resolved.
bool liesInside(const NativePath& folder, const NativePath& source)
{
    char resolvedFolder[PATH_MAX], resolvedSource[PATH_MAX];
    if (!::realpath(folder.c_str(), resolvedFolder) || !::realpath(source.c_str(), resolvedSource))
        return false;
    const std::string inner = resolvedFolder, outer = resolvedSource;
    return inner == outer || outer == "/" || inner.starts_with(outer + '/');
}

// Copies source to destination through a temporary name in the destination folder.
Failure copyThroughTemporary(const NativePath& source, const NativePath& destination)
{
    struct stat info;
    if (::lstat(source.c_str(), &info) != 0)
        return {Failure::Reading, errno, {}};
    struct stat existing;
    if (::lstat(destination.c_str(), &existing) == 0)
        return {Failure::Writing, EEXIST, {}};
    const PathParts target = splitPath(destination);
    if (target.name.empty() || target.name == "." || target.name == "..")
        return {Failure::Writing, EINVAL, {}};
    if (S_ISDIR(info.st_mode) && liesInside(target.folder, source))
        return {Failure::IntoItself, EINVAL, {}};

    TreeCopier copier;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const NativePath temporary = childPath(target.folder, temporaryName(target.name));
        bool created = false;
        Failure failure = copier.copy(source, temporary, {}, created);
        if (!failure) {
            const int error = placeWithoutReplacing(temporary, destination, S_ISDIR(info.st_mode));
            if (error == 0)
                return {};
            failure = {Failure::Writing, error, {}};
        }
        if (created)
            removeQuietly(temporary);
        // Another item already holds this temporary name: take a fresh one.
        if (!created && failure.stage == Failure::Writing && failure.error == EEXIST &&
            failure.relative.empty())
            continue;
        return failure;
    }
    return {Failure::Writing, EEXIST, {}};
}

enum class Verb
{
    Copy,
    Move
};

// A readable description of the failure: the item as the user knows it (the source's name,
// with the path below it for an item inside a folder), the destination folder and the
// system's text of the error.
QString describe(const Failure& failure, Verb verb, const QString& source,
                 const QString& destination)
{
    const QString name = paths::lastPathComponent(source);
    QString item = name == QLatin1String("/") ? QString() : name;
    if (!failure.relative.empty())
        item += QLatin1Char('/') + paths::fromNative(failure.relative);
    QString folder = paths::deletingLastPathComponent(destination);
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    const QString reason = errorText(failure.error);
    const bool copy = verb == Verb::Copy;
    switch (failure.stage) {
    case Failure::Reading:
        return (copy ? QCoreApplication::translate("fileops", "“%1” couldn’t be copied: %2")
                     : QCoreApplication::translate("fileops", "“%1” couldn’t be moved: %2"))
            .arg(item, reason);
    case Failure::IntoItself:
        return (copy ? QCoreApplication::translate(
                           "fileops",
                           "“%1” couldn’t be copied to “%2” because the destination lies inside it")
                     : QCoreApplication::translate(
                           "fileops",
                           "“%1” couldn’t be moved to “%2” because the destination lies inside it"))
            .arg(item, folder);
    case Failure::Removing:
        return QCoreApplication::translate(
                   "fileops", "“%1” couldn’t be removed after it was copied to “%2”: %3")
            .arg(item, folder, reason);
    case Failure::Writing:
    case Failure::None:
        break;
    }
    return (copy ? QCoreApplication::translate("fileops", "“%1” couldn’t be copied to “%2”: %3")
                 : QCoreApplication::translate("fileops", "“%1” couldn’t be moved to “%2”: %3"))
        .arg(item, folder, reason);
}

// A source or destination that no item can have the name of: nothing is there to read,
// and nothing can be made under that name.
const Failure kNoSuchSource{Failure::Reading, ENOENT, {}};
const Failure kNoSuchDestination{Failure::Writing, ENOENT, {}};

bool report(const Failure& failure, Verb verb, const QString& source, const QString& destination,
            QString* errorDescription)
{
    if (!failure)
        return true;
    if (errorDescription)
        *errorDescription = describe(failure, verb, source, destination);
    return false;
}

} // namespace

bool itemExistsAtPath(const QString& path)
{
    const std::optional<NativePath> item = native(path);
    struct stat info;
    return item && !item->empty() && ::lstat(item->c_str(), &info) == 0;
}

bool contentsEqualAtPath(const QString& first, const QString& second)
{
    const std::optional<NativePath> a = native(first), b = native(second);
    if (!a || !b || a->empty() || b->empty())
        return false;
    TreeComparer comparer;
    return comparer.equal(*a, *b);
}

bool copyItemAtPath(const QString& source, const QString& destination, QString* errorDescription)
{
    const std::optional<NativePath> from = native(source), to = native(destination);
    const Failure failure = !from ? kNoSuchSource
                            : !to ? kNoSuchDestination
                                  : copyThroughTemporary(*from, *to);
    return report(failure, Verb::Copy, source, destination, errorDescription);
}

bool moveItemByCopying(const QString& source, const QString& destination, QString* errorDescription)
{
    const std::optional<NativePath> from = native(source), to = native(destination);
    if (!from || !to)
        return report(!from ? kNoSuchSource : kNoSuchDestination, Verb::Move, source, destination,
                      errorDescription);
    if (Failure failure = copyThroughTemporary(*from, *to))
        return report(failure, Verb::Move, source, destination, errorDescription);
    bool removedAny = false;
    const Failure removal = removeTree(*from, {}, removedAny);
    if (removal && !removedAny)
        removeQuietly(*to);
    return report(removal, Verb::Move, source, destination, errorDescription);
}

bool moveItemAtPath(const QString& source, const QString& destination, QString* errorDescription)
{
    const std::optional<NativePath> from = native(source), to = native(destination);
    struct stat info;
    if (!from || from->empty() || ::lstat(from->c_str(), &info) != 0)
        return report({Failure::Reading, from && !from->empty() ? errno : ENOENT, {}}, Verb::Move,
                      source, destination, errorDescription);
    if (!to)
        return report(kNoSuchDestination, Verb::Move, source, destination, errorDescription);
    if (::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // No no-replace rename here (or a folder into itself, which a plain rename refuses
        // too): test and rename.
        struct stat existing;
        if (::lstat(to->c_str(), &existing) == 0)
            error = EEXIST;
        else
            error = ::rename(from->c_str(), to->c_str()) == 0 ? 0 : errno;
        if (error == 0)
            return true;
    }
    if (error == EXDEV)
        return moveItemByCopying(source, destination, errorDescription);
    return report({Failure::Writing, error, {}}, Verb::Move, source, destination, errorDescription);
}

} // namespace fileops
