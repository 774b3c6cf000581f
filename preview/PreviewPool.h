// The agent's preview workers: a few processes of the preview executable, started on first
// use and kept, each serving one job at a time. A job that outlasts the time limit, a
// worker that ends, or a reply that breaks the protocol costs that worker: it is killed,
// reaped, logged in one line and replaced, and the job is answered as failed.
#pragma once

#include "preview/PreviewProtocol.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace preview {

struct Job
{
    JobKind kind = JobKind::Thumbnail;
    QByteArray payload;
    std::vector<int> descriptors; // lent for the call; the caller closes them
};

struct JobResult
{
    enum class Outcome
    {
        Answered,   // payload holds the reply of the job's kind
        Failed,     // the worker crashed, hung or broke the protocol: a file it cannot read
        Unavailable // no worker could be started: nothing is known of the file
    };
    Outcome outcome = Outcome::Unavailable;
    QByteArray payload;
};

class WorkerPool
{
public:
    // Up to size workers of the program; a job may take timeout.
    WorkerPool(QString program, int size, std::chrono::milliseconds timeout);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs the job on an idle worker, waiting for one. Safe from several threads at once.
    JobResult run(const Job& job);

    // The process ids of the workers alive now (for measurements).
    std::vector<pid_t> workerIds() const;

private:
    // A slot is used only by the thread that marked it busy; its pid and socket change under
    // the lock, so that workerIds() may read them meanwhile.
    struct Worker
    {
        pid_t pid = -1;
        int socket = -1;
        bool busy = false;
    };
    enum class Failure
    {
        None,
        TimedOut,
        Ended,
        Malformed
    };

    bool start(Worker& worker);
    Failure exchange(const Worker& worker, const Job& job, QByteArray& reply) const;
    void stop(Worker& worker, Failure failure);

    const QString m_program;
    const std::chrono::milliseconds m_timeout;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::vector<Worker> m_workers;
    bool m_startFailureLogged = false;
};

// CPU seconds the process has used (from /proc/PID/stat); 0 when it cannot be read.
double processCpuSeconds(pid_t pid);

// The preview executable beside the agent (a build) or in the private library folder
// (installed); empty when it is in neither.
QString workerProgram();

// The job time limit: VANTREE_PREVIEW_TIMEOUT seconds (fractions allowed) when set to a
// positive number, else 10 seconds.
std::chrono::milliseconds jobTimeLimit();

} // namespace preview
