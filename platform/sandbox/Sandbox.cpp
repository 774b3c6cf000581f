#include "platform/sandbox/Sandbox.h"

#include "platform/sandbox/SandboxDetail.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VANTREE_SANDBOX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREE_SANDBOX_ASAN 1
#endif
#endif
#ifdef VANTREE_SANDBOX_ASAN
#include <sanitizer/lsan_interface.h>
#endif

// Rights of Landlock ABIs newer than the system's headers may know.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
// fchmodat2 is newer than libseccomp 2.5's table; its number is the same on every
// architecture.
#ifndef __NR_fchmodat2
#define __NR_fchmodat2 452
#endif

namespace sandbox {
namespace {

bool fail(QString* error, const QString& what, int code)
{
    if (error)
        *error = what + QStringLiteral(": ") + qt_error_string(code);
    return false;
}

// Writes text to a file of /proc/self; false when it cannot.
bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

bool setLimit(int resource, rlim_t value, const char* name, QString* error)
{
    const rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0)
        return fail(error, QStringLiteral("setrlimit(%1)").arg(QLatin1String(name)), errno);
    return true;
}

bool applyLimits(const Limits& limits, QString* error)
{
#ifndef VANTREE_SANDBOX_ASAN
    if (!setLimit(RLIMIT_AS, rlim_t(limits.addressSpaceBytes), "RLIMIT_AS", error))
        return false;
#endif
    if (!setLimit(RLIMIT_CPU, rlim_t(limits.cpuSeconds), "RLIMIT_CPU", error) ||
        !setLimit(RLIMIT_FSIZE, rlim_t(limits.fileSizeBytes), "RLIMIT_FSIZE", error))
        return false;
    // A write beyond RLIMIT_FSIZE (a log line into a stderr that is a regular file, a memfd
    // grown too far) then fails with EFBIG instead of killing the process.
    ::signal(SIGXFSZ, SIG_IGN);
    return true;
}

// Every file-system right the kernel's Landlock ABI knows: all of them are handled, so
// whatever no rule grants is refused.
__u64 handledRights(int abi)
{
    __u64 rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // ABI 1: execute .. make_sym
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5)
        rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    return rights;
}

// Lets the ruleset read the file or folder at path; a missing path is skipped.
bool allowReading(int ruleset, const QString& path, QString* error)
{
    const int parent = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (parent < 0)
        return errno == ENOENT || fail(error, QStringLiteral("open %1").arg(path), errno);
    struct stat info = {};
    long rc = ::fstat(parent, &info);
    if (rc == 0) {
        landlock_path_beneath_attr rule{};
        rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
        if (S_ISDIR(info.st_mode))
            rule.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
        rule.parent_fd = parent;
        rc = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    }
    const int code = errno;
    ::close(parent);
    return rc == 0 || fail(error, QStringLiteral("landlock_add_rule %1").arg(path), code);
}

// Restricts the calling thread (with one thread: the process) to reading readablePaths.
bool restrictFileSystem(int abi, const QStringList& readablePaths, QString* error)
{
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = handledRights(abi);
    const int ruleset =
        int(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0)
        return fail(error, QStringLiteral("landlock_create_ruleset"), errno);
    bool restricted =
        std::all_of(readablePaths.begin(), readablePaths.end(),
                    [&](const QString& path) { return allowReading(ruleset, path, error); });
    if (restricted && ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
        restricted = fail(error, QStringLiteral("landlock_restrict_self"), errno);
    ::close(ruleset);
    return restricted;
}

// Calls refused outright: each reaches outside the process or changes a file. socketpair
// stays, as its sockets reach nothing. io_uring would run opens, sockets and connects that
// this filter never sees. The descriptor-based forms (fchmod, fchown, fsetxattr, ...) are
// refused too, as they would change the file the worker was handed to read.
constexpr int kRefused[] = {
    SCMP_SYS(socket),
    SCMP_SYS(connect),
    SCMP_SYS(bind),
    SCMP_SYS(listen),
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(pidfd_getfd),
    SCMP_SYS(io_uring_setup),
    SCMP_SYS(io_uring_enter),
    SCMP_SYS(io_uring_register),
    SCMP_SYS(open_by_handle_at),
    SCMP_SYS(creat),
    SCMP_SYS(mkdir),
    SCMP_SYS(mkdirat),
    SCMP_SYS(rmdir),
    SCMP_SYS(unlink),
    SCMP_SYS(unlinkat),
    SCMP_SYS(rename),
    SCMP_SYS(renameat),
    SCMP_SYS(renameat2),
    SCMP_SYS(link),
    SCMP_SYS(linkat),
    SCMP_SYS(symlink),
    SCMP_SYS(symlinkat),
    SCMP_SYS(mknod),
    SCMP_SYS(mknodat),
    SCMP_SYS(truncate),
    SCMP_SYS(chmod),
    SCMP_SYS(fchmod),
    SCMP_SYS(fchmodat),
    __NR_fchmodat2,
    SCMP_SYS(chown),
    SCMP_SYS(fchown),
    SCMP_SYS(lchown),
    SCMP_SYS(fchownat),
    SCMP_SYS(utime),
    SCMP_SYS(utimes),
    SCMP_SYS(futimesat),
    SCMP_SYS(utimensat),
    SCMP_SYS(setxattr),
    SCMP_SYS(lsetxattr),
    SCMP_SYS(fsetxattr),
    SCMP_SYS(removexattr),
    SCMP_SYS(lremovexattr),
    SCMP_SYS(fremovexattr),
};

// Open flags that write or create: any one of them refuses the open.
constexpr unsigned kWritingFlags[] = {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC};

bool installFilter(bool openByPath, QString* error)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return fail(error, QStringLiteral("seccomp_init"), ENOMEM);
    const auto refuse = SCMP_ACT_ERRNO(EPERM);
    // Every thread of the process, not only the caller, gets the filter.
    int rc = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    for (int call : kRefused) {
        if (rc == 0)
            rc = seccomp_rule_add(filter, refuse, call, 0);
    }
    if (openByPath) {
        for (unsigned flag : kWritingFlags) {
            if (rc == 0)
                rc = seccomp_rule_add(filter, refuse, SCMP_SYS(open), 1,
                                      SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag));
            if (rc == 0)
                rc = seccomp_rule_add(filter, refuse, SCMP_SYS(openat), 1,
                                      SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag));
        }
    } else {
        if (rc == 0)
            rc = seccomp_rule_add(filter, refuse, SCMP_SYS(open), 0);
        if (rc == 0)
            rc = seccomp_rule_add(filter, refuse, SCMP_SYS(openat), 0);
    }
    // openat2's flags lie in a structure the filter cannot read. ENOSYS makes its callers
    // fall back to openat, which the rules above judge.
    if (rc == 0)
        rc = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0);
    if (rc == 0)
        rc = seccomp_load(filter);
    seccomp_release(filter);
    if (rc != 0)
        return fail(error, QStringLiteral("seccomp"), -rc);
    return true;
}

} // namespace

bool leaveNetwork(QString* error)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return fail(error, QStringLiteral("unshare(CLONE_NEWUSER | CLONE_NEWNET)"), errno);
    // The process keeps its own user and group ids inside the namespace, so code that checks
    // getuid() against file owners (Qt's runtime folder, for one) sees what it saw before.
    // Without the maps it runs as the overflow id, which is no less confined.
    writeProcFile("/proc/self/uid_map",
                  QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1\n");
    if (writeProcFile("/proc/self/setgroups", "deny\n"))
        writeProcFile("/proc/self/gid_map",
                      QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1\n");
    return true;
}

int landlockAbi()
{
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
}

bool confine(const Limits& limits, const QStringList& readablePaths, QString* error)
{
    return detail::confineWith(limits, readablePaths, true, error);
}

namespace detail {

bool confineWith(const Limits& limits, const QStringList& readablePaths, bool useLandlock,
                 QString* error)
{
    const int abi = useLandlock ? landlockAbi() : 0;
    // Landlock restricts the calling thread and the threads it starts later, not threads
    // that run already.
    if (abi > 0 && threadCount() != 1) {
        if (error)
            *error = QStringLiteral("confine() must run while the process has one thread");
        return false;
    }
    if (!applyLimits(limits, error))
        return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return fail(error, QStringLiteral("prctl(PR_SET_NO_NEW_PRIVS)"), errno);
#ifdef VANTREE_SANDBOX_ASAN
    // The leak check at exit lists the threads in /proc and stops them by tracing them,
    // which the confinement refuses: check now instead (later checks, the one at exit
    // included, are skipped).
    __lsan_do_leak_check();
#endif
    if (abi > 0 && !restrictFileSystem(abi, readablePaths, error))
        return false;
    return installFilter(abi > 0, error);
}

} // namespace detail

} // namespace sandbox
