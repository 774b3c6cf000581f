#include "platform/metadata/extractors/FileReading.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace extractors {

int openRegularFile(const QByteArray& nativePath, bool followLinks)
{
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!followLinks)
        flags |= O_NOFOLLOW;
    const int fd = ::open(nativePath.constData(), flags);
    if (fd < 0)
        return -1;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, bool followLinks,
                                          qint64 maxBytes)
{
    const int fd = openRegularFile(nativePath, followLinks);
    if (fd < 0)
        return std::nullopt;
    struct stat status = {};
    ::fstat(fd, &status);
    const qint64 wanted = std::min<qint64>(maxBytes, std::max<qint64>(status.st_size, 0));
    QByteArray data(wanted, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < wanted) {
        const ssize_t got = ::read(fd, data.data() + filled, size_t(wanted - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    data.truncate(filled);
    return data;
}

} // namespace extractors
