#include "utils/OutsideFiles.h"

#include "utils/ConditionLog.h"
#include "utils/Logging.h"
#include "utils/NativePaths.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outside_files {

namespace {

ConditionLog& tooLargeFiles()
{
    static ConditionLog log;
    return log;
}

// Reads from the descriptor until its end, or until more than maxBytes have come (the file
// grew since it was measured). The buffer starts at the measured size and grows as needed.
ReadResult readAtMost(int descriptor, qint64 measuredSize, qint64 maxBytes)
{
    QByteArray bytes(qsizetype(std::min(measuredSize, maxBytes) + 1), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                return {ReadOutcome::TooLarge, {}};
            bytes.resize(qsizetype(std::min(total * 2, maxBytes + 1)));
        }
        const ssize_t count =
            ::read(descriptor, bytes.data() + total, size_t(bytes.size() - total));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {ReadOutcome::Unavailable, {}};
        if (count == 0)
            break;
        total += count;
    }
    bytes.truncate(qsizetype(total));
    return {ReadOutcome::Read, bytes};
}

ReadResult readFile(const QByteArray& path, qint64 maxBytes)
{
    // Judged before opening, so that a device is never opened at all, and again on the open
    // descriptor, since the path may have been replaced in between.
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return {ReadOutcome::Unavailable, {}};
    if (!S_ISREG(info.st_mode))
        return {ReadOutcome::NotRegular, {}};
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return {ReadOutcome::Unavailable, {}};
    ReadResult result;
    if (::fstat(descriptor, &info) != 0)
        result.outcome = ReadOutcome::Unavailable;
    else if (!S_ISREG(info.st_mode))
        result.outcome = ReadOutcome::NotRegular;
    else if (info.st_size > maxBytes)
        result.outcome = ReadOutcome::TooLarge;
    else
        result = readAtMost(descriptor, info.st_size, maxBytes);
    ::close(descriptor);
    return result;
}

} // namespace

ReadResult readRegularFile(const QString& path, qint64 maxBytes)
{
    // A text that names no file (a NUL, a stray surrogate) is unavailable like a missing file.
    const std::optional<QByteArray> native = paths::toNative(path);
    ReadResult result = native ? readFile(*native, std::max<qint64>(maxBytes, 0)) : ReadResult{};
    if (result.outcome != ReadOutcome::TooLarge)
        tooLargeFiles().ends(path);
    else if (tooLargeFiles().begins(path))
        qCInfo(lcUtils, "%s is larger than %lld bytes: not read", qUtf8Printable(path),
               static_cast<long long>(maxBytes));
    return result;
}

} // namespace outside_files
