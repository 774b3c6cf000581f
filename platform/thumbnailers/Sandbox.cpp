#include "platform/thumbnailers/Sandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// This module's logging category.
namespace {
Q_LOGGING_CATEGORY(lcThumbnailers, "vantree.thumbnailers")
} // namespace

namespace thumbnailers {

namespace {

// The descriptor number the input file has in the sandbox's launcher.
constexpr int kInputDescriptor = 3;

// Folders of the system shown read-only; on merged-/usr systems the top-level ones are
// symbolic links into /usr and are recreated as such.
const char* const kSystemFolders[] = {"/usr", "/etc",   "/bin",   "/sbin",
                                      "/lib", "/lib32", "/lib64", "/libx32"};

// Runs the program with its output streams closed off, then writes the file it wrote, if
// that is no link, to standard output: $1 is the file, the rest the program's command line.
const char kRunAndHandOver[] =
    R"(out=$1; shift; "$@" </dev/null >/dev/null 2>&1 && test ! -L "$out" && exec cat -- "$out")";

bool isInSystemFolder(const QString& path)
{
    for (const char* folder : kSystemFolders) {
        if (path.startsWith(QLatin1String(folder) + QLatin1Char('/')))
            return true;
    }
    return false;
}

QString bubblewrapPath()
{
    static const QString path = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
    return path;
}

// bubblewrap's arguments for the job. Its /tmp is a memory file system of a bounded size,
// so that all it writes together stays within the limits.
QStringList sandboxArguments(const Job& job, const Limits& limits)
{
    QStringList arguments{QStringLiteral("--unshare-all"),
                          QStringLiteral("--die-with-parent"),
                          QStringLiteral("--new-session"),
                          QStringLiteral("--clearenv"),
                          QStringLiteral("--setenv"),
                          QStringLiteral("PATH"),
                          QStringLiteral("/usr/local/bin:/usr/bin:/bin"),
                          QStringLiteral("--setenv"),
                          QStringLiteral("HOME"),
                          QLatin1String(kOutputFolder),
                          QStringLiteral("--setenv"),
                          QStringLiteral("TMPDIR"),
                          QLatin1String(kOutputFolder),
                          QStringLiteral("--setenv"),
                          QStringLiteral("LANG"),
                          QStringLiteral("C.UTF-8")};
    for (const char* folder : kSystemFolders) {
        const QFileInfo info{QString::fromLatin1(folder)};
        if (info.isSymLink())
            arguments << QStringLiteral("--symlink") << info.symLinkTarget() << info.filePath();
        else if (info.isDir())
            arguments << QStringLiteral("--ro-bind") << info.filePath() << info.filePath();
    }
    arguments << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev")
              << QStringLiteral("/dev") << QStringLiteral("--size")
              << QString::number(2 * limits.maxOutputBytes) << QStringLiteral("--tmpfs")
              << QLatin1String(kOutputFolder);
    if (job.inputDescriptor >= 0)
        arguments << QStringLiteral("--dir") << QLatin1String(kInputFolder)
                  << QStringLiteral("--ro-bind-fd") << QString::number(kInputDescriptor)
                  << job.inputPath;
    if (!isInSystemFolder(job.program))
        arguments << QStringLiteral("--ro-bind") << job.program << job.program;
    arguments << QStringLiteral("--remount-ro") << QStringLiteral("/") << QStringLiteral("--chdir")
              << QLatin1String(kOutputFolder) << QStringLiteral("--") << QStringLiteral("/bin/sh")
              << QStringLiteral("-c") << QLatin1String(kRunAndHandOver) << QStringLiteral("sh")
              << job.outputPath << job.program << job.arguments;
    return arguments;
}

// A descriptor numbered 10 or above, close-on-exec, so that the child can move it to a
// low number without overwriting another one it moves.
int highDescriptor(int descriptor)
{
    return descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
}

void closeAll(std::initializer_list<int> descriptors)
{
    for (int descriptor : descriptors) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

// Starts bubblewrap in a process group of its own: standard input and error on /dev/null,
// standard output into the pipe, the input at kInputDescriptor, every other descriptor
// closed and no file larger than the cap. Answers its process id, or -1.
pid_t startSandbox(const QStringList& arguments, int inputDescriptor, int outputDescriptor,
                   qint64 maxFileBytes)
{
    std::vector<QByteArray> words{QFile::encodeName(bubblewrapPath())};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    char* envp[] = {nullptr};

    const int nullDescriptor = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int null = highDescriptor(nullDescriptor);
    const int input = highDescriptor(inputDescriptor);
    const int output = highDescriptor(outputDescriptor);
    closeAll({nullDescriptor});
    if (null < 0 || output < 0 || (inputDescriptor >= 0 && input < 0)) {
        closeAll({null, input, output});
        return -1;
    }
    const rlimit fileSize{rlim_t(maxFileBytes), rlim_t(maxFileBytes)};

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: other threads may hold locks.
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &byDefault, nullptr);
        ::dup2(null, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (input >= 0)
            ::dup2(input, kInputDescriptor);
        ::close_range(kInputDescriptor + 1, ~0U, 0);
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    closeAll({null, input, output});
    return pid;
}

int millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return int(std::clamp<qint64>(left.count(), 0, 60'000));
}

// Reads the pipe until its end, the deadline or more than maxBytes. Nothing unless its end
// was reached in time within the cap.
std::optional<QByteArray> readUntilEnd(int pipe, std::chrono::steady_clock::time_point deadline,
                                       qint64 maxBytes)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        pollfd readable{pipe, POLLIN, 0};
        const int timeout = millisecondsUntil(deadline);
        if (timeout == 0 && std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        const int ready = ::poll(&readable, 1, timeout);
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready <= 0)
            continue;
        const ssize_t count = ::read(pipe, chunk, sizeof chunk);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return bytes;
        bytes.append(chunk, count);
        if (bytes.size() > maxBytes)
            return std::nullopt;
    }
}

// Waits for the process until the deadline. Answers its wait status, or nothing when it
// has not ended by then.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    const int pidDescriptor = int(::syscall(SYS_pidfd_open, pid, 0));
    std::optional<int> result;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result = status;
            break;
        }
        if ((done < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            break;
        // Without a process descriptor (kernels before 5.3) the wait is a short sleep.
        pollfd exited{pidDescriptor, POLLIN, 0};
        if (pidDescriptor >= 0)
            ::poll(&exited, 1, millisecondsUntil(deadline));
        else
            ::usleep(useconds_t(std::min(millisecondsUntil(deadline), 10)) * 1000);
    }
    closeAll({pidDescriptor});
    return result;
}

// Kills the process group (bubblewrap; the programs inside its namespace die with it) and
// reaps it.
void kill(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Runs the job whether or not bubblewrap works here.
Result run(const Job& job, const Limits& limits)
{
    if (!job.outputPath.startsWith(QLatin1String(kOutputFolder) + QLatin1Char('/')))
        return {};
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = startSandbox(sandboxArguments(job, limits), job.inputDescriptor, pipe[1],
                                   limits.maxOutputBytes);
    closeAll({pipe[1]});
    if (pid < 0) {
        closeAll({pipe[0]});
        return {};
    }
    std::optional<QByteArray> output = readUntilEnd(pipe[0], deadline, limits.maxOutputBytes);
    closeAll({pipe[0]});
    const std::optional<int> status = output ? waitUntil(pid, deadline) : std::nullopt;
    if (!status) {
        kill(pid);
        const bool late = std::chrono::steady_clock::now() >= deadline;
        return {late ? Outcome::TimedOut : Outcome::Failed, {}};
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || output->isEmpty())
        return {};
    return {Outcome::Written, std::move(*output)};
}

} // namespace

Result runSandboxed(const Job& job, const Limits& limits)
{
    if (!sandboxAvailable())
        return {Outcome::Unavailable, {}};
    return run(job, limits);
}

bool sandboxAvailable()
{
    static const bool available = [] {
        if (bubblewrapPath().isEmpty()) {
            qCWarning(lcThumbnailers, "Installed thumbnailers are not run: bwrap is not installed");
            return false;
        }
        // A sandbox like every other, whose program writes a file that is handed over.
        const Job probe{QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), QStringLiteral("echo ok > /tmp/probe")},
                        -1,
                        {},
                        QStringLiteral("/tmp/probe")};
        const Result result = run(probe, Limits{});
        const bool works =
            result.outcome == Outcome::Written && result.output == QByteArrayLiteral("ok\n");
        if (!works)
            qCWarning(lcThumbnailers,
                      "Installed thumbnailers are not run: bwrap cannot create its sandbox here");
        return works;
    }();
    return available;
}

} // namespace thumbnailers
