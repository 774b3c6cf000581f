#include "platform/workspace/MountTable.h"

#include <QFile>
#include <QSet>
#include <mutex>

namespace workspace {

namespace {

std::mutex gOverrideMutex;
std::function<QStringList()> gOverride;

// File systems that hold no user files: kernel interfaces, memory-backed scratch space and
// automount placeholders (the real file system shows up as a mount of its own).
const QSet<QByteArray>& pseudoFileSystemTypes()
{
    static const QSet<QByteArray> types = {
        "proc",        "sysfs",        "tmpfs",       "devtmpfs",  "devpts",
        "cgroup",      "cgroup2",      "securityfs",  "debugfs",   "tracefs",
        "configfs",    "fusectl",      "mqueue",      "hugetlbfs", "pstore",
        "bpf",         "autofs",       "binfmt_misc", "efivarfs",  "ramfs",
        "rpc_pipefs",  "nsfs",         "selinuxfs",   "nfsd",      "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.snapfuse"};
    return types;
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// Mountinfo writes space, tab, newline and backslash in paths as \ooo octal escapes.
QString decodeMountPath(const QByteArray& field)
{
    QByteArray decoded;
    decoded.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size() && isOctalDigit(field.at(i + 1)) &&
            isOctalDigit(field.at(i + 2)) && isOctalDigit(field.at(i + 3))) {
            const int value = (field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 +
                              (field.at(i + 3) - '0');
            if (value < 256) {
                decoded.append(char(value));
                i += 3;
                continue;
            }
        }
        decoded.append(c);
    }
    return QFile::decodeName(decoded);
}

bool isAtOrUnder(const QString& mountPoint, const QString& folder)
{
    return mountPoint == folder || mountPoint.startsWith(folder + QLatin1Char('/'));
}

bool isBrowsableMountPoint(const QString& mountPoint)
{
    return mountPoint == QLatin1String("/") || isAtOrUnder(mountPoint, QStringLiteral("/media")) ||
           isAtOrUnder(mountPoint, QStringLiteral("/run/media")) ||
           isAtOrUnder(mountPoint, QStringLiteral("/mnt"));
}

} // namespace

QStringList localVolumesFromMountInfo(const QByteArray& mountInfo)
{
    QStringList volumes;
    for (const QByteArray& line : mountInfo.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArrayLiteral("-"));
        if (fields.size() < 5 || separator < 5 || separator + 1 >= fields.size())
            continue;
        const QString mountPoint = decodeMountPath(fields.at(4));
        const QByteArray type = fields.at(separator + 1);
        if (!isBrowsableMountPoint(mountPoint) || volumes.contains(mountPoint))
            continue;
        // Whatever is mounted at "/" (an overlay in a container, say) is the root volume.
        if (mountPoint != QLatin1String("/") && pseudoFileSystemTypes().contains(type))
            continue;
        volumes.append(mountPoint);
    }
    if (!volumes.contains(QStringLiteral("/")))
        volumes.prepend(QStringLiteral("/"));
    return volumes;
}

void setMountedLocalVolumesOverride(std::function<QStringList()> volumes)
{
    std::lock_guard lock(gOverrideMutex);
    gOverride = std::move(volumes);
}

QStringList mountedLocalVolumes()
{
    {
        std::lock_guard lock(gOverrideMutex);
        if (gOverride)
            return gOverride();
    }
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {QStringLiteral("/")};
    // Files in /proc report size 0, so read until the end.
    return localVolumesFromMountInfo(table.readAll());
}

} // namespace workspace
