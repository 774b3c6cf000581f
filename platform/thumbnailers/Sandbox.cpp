#include "platform/thumbnailers/Sandbox.h"

#include "platform/metadata/extractors/FileReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

// bubblewrap's arguments for the job, with outputFolder of this machine shown as /tmp.
QStringList sandboxArguments(const Job& job, const QString& outputFolder)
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
              << QStringLiteral("/dev") << QStringLiteral("--bind") << outputFolder
              << QLatin1String(kOutputFolder);
    if (job.inputDescriptor >= 0)
        arguments << QStringLiteral("--dir") << QLatin1String(kInputFolder)
                  << QStringLiteral("--ro-bind-fd") << QString::number(kInputDescriptor)
                  << job.inputPath;
    if (!isInSystemFolder(job.program))
        arguments << QStringLiteral("--ro-bind") << job.program << job.program;
    arguments << QStringLiteral("--remount-ro") << QStringLiteral("/") << QStringLiteral("--chdir")
              << QLatin1String(kOutputFolder) << QStringLiteral("--") << job.program
              << job.arguments;
    return arguments;
}

// A descriptor numbered 10 or above, close-on-exec, so that the child can move it to a
// low number without overwriting another one it moves.
int highDescriptor(int descriptor)
{
    return descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
}

// Starts bubblewrap in a process group of its own, standard streams on /dev/null, the
// input at kInputDescriptor, every other descriptor closed and no file larger than the
// cap. Answers its process id, or -1.
pid_t startSandbox(const QStringList& arguments, int inputDescriptor, qint64 maxFileBytes)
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
    const int input = highDescriptor(inputDescriptor);
    const int null = highDescriptor(nullDescriptor);
    if (nullDescriptor >= 0)
        ::close(nullDescriptor);
    if (null < 0 || (inputDescriptor >= 0 && input < 0)) {
        for (int descriptor : {input, null}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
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
        for (int stream = 0; stream < 3; ++stream)
            ::dup2(null, stream);
        if (input >= 0)
            ::dup2(input, kInputDescriptor);
        ::close_range(kInputDescriptor + 1, ~0U, 0);
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(null);
    if (input >= 0)
        ::close(input);
    return pid;
}

// Waits for the process until the deadline; kills its group then. Answers its wait
// status, or nothing when it was killed.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    const int pidDescriptor = int(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            if (pidDescriptor >= 0)
                ::close(pidDescriptor);
            return done == pid ? std::optional<int>(status) : std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Without a process descriptor (kernels before 5.3) the wait is a short sleep.
        pollfd exited{pidDescriptor, POLLIN, 0};
        if (pidDescriptor >= 0)
            ::poll(&exited, 1, int(std::min<qint64>(left.count(), 60'000)));
        else
            ::usleep(useconds_t(std::min<qint64>(left.count(), 10)) * 1000);
    }
    // The group holds bubblewrap; the programs inside its namespace die with it.
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pidDescriptor >= 0)
        ::close(pidDescriptor);
    return std::nullopt;
}

struct Run
{
    bool started = false;
    bool timedOut = false;
    int status = 0;
};

Run run(const Job& job, const QString& outputFolder, const Limits& limits)
{
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    const pid_t pid = startSandbox(sandboxArguments(job, outputFolder), job.inputDescriptor,
                                   limits.maxOutputBytes);
    if (pid < 0)
        return {};
    const std::optional<int> status = waitUntil(pid, deadline);
    return {true, !status, status.value_or(0)};
}

} // namespace

bool sandboxAvailable()
{
    static const bool available = [] {
        if (bubblewrapPath().isEmpty()) {
            qCWarning(lcThumbnailers, "Installed thumbnailers are not run: bwrap is not installed");
            return false;
        }
        QTemporaryDir scratch;
        const Job probe{QStringLiteral("/bin/true"), {}, -1, {}, {}};
        const Run result = run(probe, scratch.path(), Limits{});
        const bool works = result.started && !result.timedOut && WIFEXITED(result.status) &&
                           WEXITSTATUS(result.status) == 0;
        if (!works)
            qCWarning(lcThumbnailers,
                      "Installed thumbnailers are not run: bwrap cannot create its sandbox here");
        return works;
    }();
    return available;
}

Result runSandboxed(const Job& job, const Limits& limits)
{
    if (!sandboxAvailable())
        return {Outcome::Unavailable, {}};
    const QString outputPrefix = QLatin1String(kOutputFolder) + QLatin1Char('/');
    QTemporaryDir outputFolder(QDir::tempPath() + QStringLiteral("/vantree-thumbnailer-XXXXXX"));
    if (!outputFolder.isValid() || !job.outputPath.startsWith(outputPrefix))
        return {};
    const Run result = run(job, outputFolder.path(), limits);
    if (result.timedOut)
        return {Outcome::TimedOut, {}};
    if (!result.started || !WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0)
        return {};
    // Not through a link the program may have left there.
    std::optional<QByteArray> output = extractors::readRegularFile(
        QFile::encodeName(outputFolder.filePath(job.outputPath.mid(outputPrefix.size()))), false,
        limits.maxOutputBytes + 1);
    if (!output || output->isEmpty() || output->size() > limits.maxOutputBytes)
        return {};
    return {Outcome::Written, std::move(*output)};
}

} // namespace thumbnailers
