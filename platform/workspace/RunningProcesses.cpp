// Running applications: the executables and command lines of this user's processes, read
// from /proc.
#include "platform/workspace/RunningProcesses.h"

#include "utils/DirectoryReader.h"

#include <QFile>
#include <QStringList>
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

// The arguments of /proc/PID/cmdline (each ended by a NUL); reading stops at
// kMaxCommandLineBytes, which no command line a client check needs comes near.
QStringList argumentsOf(const QByteArray& processFolder)
{
    constexpr qint64 kMaxCommandLineBytes = 64 * 1024;
    QFile file(QString::fromLatin1(processFolder + "/cmdline"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QByteArray bytes = file.read(kMaxCommandLineBytes);
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList arguments;
    if (bytes.isEmpty())
        return arguments;
    for (const QByteArray& argument : bytes.split('\0'))
        arguments << QFile::decodeName(argument);
    return arguments;
}

} // namespace

QList<RunningProcess> runningProcesses()
{
    QList<RunningProcess> processes;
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
        processes.append({QFile::decodeName(executable), argumentsOf(processFolder)});
    }
    return processes;
}

} // namespace workspace
