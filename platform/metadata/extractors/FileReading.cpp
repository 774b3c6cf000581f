#include "platform/metadata/extractors/FileReading.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace extractors {

FileDescriptor openRegularFile(const QByteArray& nativePath, bool followLinks)
{
    // Opened without blocking, so that a FIFO or a device never holds the caller; a regular
    // file then reads the same in either mode, and later readers get a blocking descriptor.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!followLinks)
        flags |= O_NOFOLLOW;
    FileDescriptor file(::open(nativePath.constData(), flags));
    if (!file.valid())
        return file;
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(file.get(), F_SETFL, O_RDONLY) != 0)
        return FileDescriptor();
    return file;
}

std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, bool followLinks,
                                          qint64 maxBytes)
{
    const FileDescriptor file = openRegularFile(nativePath, followLinks);
    struct stat status = {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0)
        return std::nullopt;
    const qint64 wanted = std::min<qint64>(maxBytes, std::max<qint64>(status.st_size, 0));
    QByteArray data(wanted, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < wanted) {
        const ssize_t got = ::read(file.get(), data.data() + filled, size_t(wanted - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    data.truncate(filled);
    return data;
}

} // namespace extractors
