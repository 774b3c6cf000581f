// Running applications: the executables of this user's processes, read from /proc.
#include "platform/workspace/Workspace.h"
#include "utils/DirectoryReader.h"

#include <QFile>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace workspace {

namespace {

bool isProcessId(const char* name)
{
    if (*name == '\0')
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

} // namespace

QStringList runningApplicationExecutables()
{
    QStringList executables;
    dirs::DirectoryReader proc = dirs::DirectoryReader::open("/proc");
    const uid_t uid = ::getuid();
    const QByteArray deletedSuffix = QByteArrayLiteral(" (deleted)");
    while (const dirent* entry = proc.next()) {
        if (!isProcessId(entry->d_name))
            continue;
        const QByteArray processFolder = QByteArrayLiteral("/proc/") + entry->d_name;
        struct stat owner;
        if (::stat(processFolder.constData(), &owner) != 0 || owner.st_uid != uid)
            continue;
        char target[PATH_MAX];
        const QByteArray exeLink = processFolder + "/exe";
        const ssize_t length = ::readlink(exeLink.constData(), target, sizeof target);
        if (length <= 0)
            continue; // kernel threads and processes we may not inspect have no executable
        QByteArray executable(target, length);
        if (executable.endsWith(deletedSuffix))
            executable.chop(deletedSuffix.size());
        executables.append(QFile::decodeName(executable));
    }
    return executables;
}

} // namespace workspace
