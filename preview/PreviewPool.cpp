#include "preview/PreviewPool.h"

#include "utils/PrivateFiles.h"

#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// This module's logging category.
namespace {
Q_LOGGING_CATEGORY(lcPreview, "vantree.preview")
} // namespace

namespace preview {

namespace {

// The descriptor the worker finds its socket at.
constexpr int kWorkerSocket = 3;
constexpr char kProgramName[] = "vantree-preview";

using Clock = std::chrono::steady_clock;

enum class ReadResult
{
    Done,
    TimedOut,
    Ended
};

// Reads exactly size bytes before the deadline.
ReadResult readFully(int socket, char* data, size_t size, Clock::time_point deadline)
{
    size_t filled = 0;
    while (filled < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return ReadResult::TimedOut;
        pollfd waiting = {socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(std::min<qint64>(left.count() + 1, INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ReadResult::Ended;
        if (ready == 0)
            continue; // the deadline is checked above
        const ssize_t got = ::recv(socket, data + filled, size - filled, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return ReadResult::Ended;
        filled += size_t(got);
    }
    return ReadResult::Done;
}

} // namespace

double processCpuSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.read(4096);
    // utime and stime are the 12th and 13th fields after the command's parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() <= 12)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

namespace {

QString endedHow(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    if (WIFEXITED(status))
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("status %1").arg(status);
}

} // namespace

WorkerPool::WorkerPool(QString program, int size, std::chrono::milliseconds timeout)
    : m_program(std::move(program)), m_timeout(timeout), m_workers(size_t(std::max(1, size)))
{}

WorkerPool::~WorkerPool()
{
    for (Worker& worker : m_workers) {
        if (worker.pid > 0)
            stop(worker, Failure::None);
    }
}

std::vector<pid_t> WorkerPool::workerIds() const
{
    std::lock_guard lock(m_mutex);
    std::vector<pid_t> ids;
    for (const Worker& worker : m_workers) {
        if (worker.pid > 0)
            ids.push_back(worker.pid);
    }
    return ids;
}

bool WorkerPool::start(Worker& worker)
{
    if (m_program.isEmpty())
        return false;
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The worker gets its end of the socket and nothing else of the agent's descriptors.
    posix_spawn_file_actions_adddup2(&actions, sockets[1], kWorkerSocket);
    posix_spawn_file_actions_addclosefrom_np(&actions, kWorkerSocket + 1);
    const QByteArray program = QFile::encodeName(m_program);
    char* const argv[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (error != 0) {
        ::close(sockets[0]);
        errno = error;
        return false;
    }
    std::lock_guard lock(m_mutex);
    worker.pid = pid;
    worker.socket = sockets[0];
    return true;
}

WorkerPool::Failure WorkerPool::exchange(const Worker& worker, const Job& job,
                                         QByteArray& reply) const
{
    const Clock::time_point deadline = Clock::now() + m_timeout;
    if (!sendMessage(worker.socket, {job.kind, quint32(job.payload.size())}, job.payload,
                     job.descriptors))
        return Failure::Ended;
    char headerBytes[kHeaderSize];
    ReadResult read = readFully(worker.socket, headerBytes, sizeof headerBytes, deadline);
    if (read != ReadResult::Done)
        return read == ReadResult::TimedOut ? Failure::TimedOut : Failure::Ended;
    // The size is the worker's word: it is checked against the agent's own limit before
    // anything is allocated for it.
    const std::optional<Header> header = decodeHeader(headerBytes, kMaxReplyPayload);
    if (!header || header->kind != job.kind)
        return Failure::Malformed;
    reply = QByteArray(qsizetype(header->payloadSize), Qt::Uninitialized);
    read = readFully(worker.socket, reply.data(), size_t(reply.size()), deadline);
    if (read != ReadResult::Done)
        return read == ReadResult::TimedOut ? Failure::TimedOut : Failure::Ended;
    return Failure::None;
}

void WorkerPool::stop(Worker& worker, Failure failure)
{
    ::kill(worker.pid, SIGKILL);
    ::close(worker.socket);
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    switch (failure) {
    case Failure::None:
        break;
    case Failure::TimedOut:
        qCWarning(lcPreview, "Preview worker %d took longer than %.1f s; killed and replaced",
                  int(worker.pid), double(m_timeout.count()) / 1000);
        break;
    case Failure::Ended:
        qCWarning(lcPreview, "Preview worker %d ended (%s); replaced", int(worker.pid),
                  qUtf8Printable(endedHow(status)));
        break;
    case Failure::Malformed:
        qCWarning(lcPreview, "Preview worker %d broke the protocol; killed and replaced",
                  int(worker.pid));
        break;
    }
    // The slot stays busy: its job's thread starts the replacement.
    std::lock_guard lock(m_mutex);
    worker.pid = -1;
    worker.socket = -1;
}

JobResult WorkerPool::run(const Job& job)
{
    Worker* worker = nullptr;
    {
        std::unique_lock lock(m_mutex);
        const auto idle = [this] {
            return std::find_if(m_workers.begin(), m_workers.end(),
                                [](const Worker& candidate) { return !candidate.busy; });
        };
        m_idle.wait(lock, [&] { return idle() != m_workers.end(); });
        worker = &*idle();
        worker->busy = true;
    }
    // Started outside the lock; a slot is only touched by the thread that holds it busy.
    if (worker->pid <= 0 && !start(*worker)) {
        const int error = errno;
        std::lock_guard lock(m_mutex);
        if (!m_startFailureLogged) {
            m_startFailureLogged = true;
            qCWarning(lcPreview).noquote()
                << "Preview worker not started; no pictures or document data:"
                << (m_program.isEmpty() ? QStringLiteral("%1 not found").arg(kProgramName)
                                        : m_program + QStringLiteral(": ") +
                                              QString::fromLocal8Bit(strerror(error)));
        }
        worker->busy = false;
        m_idle.notify_one();
        return {JobResult::Outcome::Unavailable, {}};
    }
    JobResult result;
    const Failure failure = exchange(*worker, job, result.payload);
    if (failure == Failure::None) {
        result.outcome = JobResult::Outcome::Answered;
        if (processCpuSeconds(worker->pid) > kWorkerCpuSeconds / 2.0) {
            stop(*worker, Failure::None);
            start(*worker);
        }
    } else {
        result = {JobResult::Outcome::Failed, {}};
        stop(*worker, failure);
        // The replacement starts now, so that the next job finds it ready.
        start(*worker);
    }
    std::lock_guard lock(m_mutex);
    worker->busy = false;
    m_idle.notify_one();
    return result;
}

QString workerProgram()
{
    return paths::privateFilePath(QLatin1String(kProgramName));
}

std::chrono::milliseconds jobTimeLimit()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("VANTREE_PREVIEW_TIMEOUT").toDouble(&ok);
    if (ok && seconds > 0 && seconds < 86400)
        return std::chrono::milliseconds(qint64(seconds * 1000));
    return std::chrono::seconds(10);
}

} // namespace preview
