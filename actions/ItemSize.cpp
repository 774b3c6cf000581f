// Item sizes for the info request: the total size of a file or a whole folder tree, bounded
// in time, and the byte-count text shown beside it.
#include "actions/ItemSize.h"

#include "utils/Clock.h"
#include "utils/DirectoryReader.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Walks a folder tree with openat/fstatat, never following symbolic links, summing the file
// sizes of its entries until the time limit passes. Entries that cannot be read are
// skipped, as unreadable sub-folders are.
class TreeMeasure
{
public:
    TreeMeasure(double limitSeconds, qint64& count, bool& cutOff)
        : m_limit(limitSeconds), m_start(Clock::now()), m_count(count), m_cutOff(cutOff)
    {}

    quint64 walk(dirs::DirectoryReader root)
    {
        std::vector<dirs::DirectoryReader> open;
        open.push_back(std::move(root));
        while (!open.empty() && !m_cutOff) {
            const dirent* entry = open.back().next();
            if (!entry) {
                open.pop_back();
                continue;
            }
            dirs::DirectoryReader child = visit(open.back(), *entry);
            if (child.isOpen())
                open.push_back(std::move(child));
        }
        return m_total;
    }

private:
    // Counts one entry; answers its opened folder when the walk is to go into it.
    dirs::DirectoryReader visit(const dirs::DirectoryReader& parent, const dirent& entry)
    {
        const std::optional<dirs::EntryType> listed = dirs::listedType(entry);
        bool isFolder = listed == dirs::EntryType::Directory;
        if (listed == dirs::EntryType::Other) {
            // Pipes, sockets and devices have no file size.
        } else if (!isFolder) {
            struct stat info;
            if (::fstatat(parent.fd(), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                isFolder = S_ISDIR(info.st_mode);
                if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
                    m_total += quint64(info.st_size);
            }
        }
        if (std::fabs(Clock::now() - m_start) > m_limit) {
            m_cutOff = true;
            return {};
        }
        ++m_count;
        if (!isFolder)
            return {};
        return dirs::DirectoryReader::openAt(parent.fd(), entry.d_name);
    }

    const double m_limit;
    const double m_start;
    qint64& m_count;
    bool& m_cutOff;
    quint64 m_total = 0;
};

} // namespace

quint64 actions::sizeOfItem(const QString& path, double maxTime, qint64* outCount, bool* maxReached)
{
    const QString expanded = paths::expandTilde(path);
    if (expanded.isEmpty())
        return 0;
    qint64 count = 1;
    bool cutOff = false;
    quint64 total = 0;
    struct stat info;
    // A path that no item can have names nothing: it measures 0.
    const QByteArray nativePath = paths::toNative(expanded).value_or(QByteArray());
    if (!nativePath.isEmpty() && ::stat(nativePath.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            total = S_ISREG(info.st_mode) ? quint64(info.st_size) : 0;
        } else {
            dirs::DirectoryReader root = dirs::DirectoryReader::open(nativePath.constData());
            if (root.isOpen())
                total =
                    TreeMeasure(maxTime == 0 ? 10.0 : maxTime, count, cutOff).walk(std::move(root));
        }
    }
    if (outCount)
        *outCount = count;
    if (maxReached)
        *maxReached = cutOff;
    return total;
}

QString actions::stringFromByteCount(double byteCount)
{
    const double b = byteCount;
    if (b > 1e9)
        return QString::number(b / 1e9, 'f', 1) + QStringLiteral(" GB");
    if (b > 1e7)
        return QString::number(qint64(std::trunc((b + 500000) / 1e6))) + QStringLiteral(" MB");
    if (b > 1e6)
        return QString::number(b / 1e6, 'f', 1) + QStringLiteral(" MB");
    const double kilobytes = std::trunc((b + 500) / 1000);
    if (kilobytes >= 1)
        return QString::number(qint64(kilobytes)) + QStringLiteral(" KB");
    if (b > 0)
        return QStringLiteral("0.") + QString::number(qint64(std::trunc(b * 10 / 1000))) +
               QStringLiteral(" KB");
    return QStringLiteral("0");
}
