#include "platform/metadata/extractors/UserTags.h"

#include <QString>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace extractors {

namespace {

constexpr char kTagsAttribute[] = "user.xdg.tags";
constexpr ssize_t kMaximumSize = 64 * 1024;

// getxattrat(2) (Linux 6.13), which the C library does not wrap yet: the attribute of a
// folder's entry, without walking the whole path again. Its number is the same on the
// architectures that share the generic system call table.
#if defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long kGetXattrAt = 464;
#else
constexpr long kGetXattrAt = -1;
#endif

struct XattrArguments
{
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

// Cleared when the kernel lacks the call (or a sandbox refuses it): paths from then on.
std::atomic<bool> g_folderCallWorks = kGetXattrAt >= 0;

// Reads the attribute with the call given (buffer, size → length), growing the buffer once
// when the first size is too small.
template <typename Read> QStringList readTags(Read read)
{
    QByteArray value(1024, Qt::Uninitialized);
    ssize_t length = read(value.data(), size_t(value.size()));
    if (length < 0 && errno == ERANGE) {
        value.resize(kMaximumSize);
        length = read(value.data(), size_t(value.size()));
    }
    QStringList tags;
    if (length <= 0)
        return tags;
    value.truncate(length);
    for (const QString& tag : QString::fromUtf8(value).split(QLatin1Char(','))) {
        const QString trimmed = tag.trimmed();
        if (!trimmed.isEmpty())
            tags.append(trimmed);
    }
    return tags;
}

} // namespace

QStringList userTags(const QByteArray& nativePath, bool followLinks)
{
    return readTags([&](char* buffer, size_t size) {
        return followLinks ? ::getxattr(nativePath.constData(), kTagsAttribute, buffer, size)
                           : ::lgetxattr(nativePath.constData(), kTagsAttribute, buffer, size);
    });
}

namespace {

QStringList linkTagsAtPath(const char* path)
{
    return readTags(
        [&](char* buffer, size_t size) { return ::lgetxattr(path, kTagsAttribute, buffer, size); });
}

} // namespace

QStringList userTagsAt(int folderDescriptor, const char* name, const char* path)
{
    if (folderDescriptor < 0 || !g_folderCallWorks.load(std::memory_order_relaxed))
        return linkTagsAtPath(path);
    bool unavailable = false;
    QStringList tags = readTags([&](char* buffer, size_t size) {
        XattrArguments arguments{reinterpret_cast<std::uintptr_t>(buffer), std::uint32_t(size), 0};
        const auto length =
            ssize_t(::syscall(kGetXattrAt, folderDescriptor, name, AT_SYMLINK_NOFOLLOW,
                              kTagsAttribute, &arguments, sizeof arguments));
        unavailable = length < 0 && (errno == ENOSYS || errno == EPERM);
        return length;
    });
    if (!unavailable)
        return tags;
    g_folderCallWorks = false;
    return linkTagsAtPath(path);
}

bool supportsUserAttributes(int folderDescriptor)
{
    if (::fgetxattr(folderDescriptor, kTagsAttribute, nullptr, 0) >= 0)
        return true;
    return errno != ENOTSUP && errno != EOPNOTSUPP;
}

} // namespace extractors
