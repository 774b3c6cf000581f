// Confinement of a process that decodes untrusted files (the preview worker): it leaves the
// network, gets resource limits, may read only the system's data folders by path, may write
// no file, and can neither create sockets, execute programs nor trace other processes. What
// decoding needs keeps working: memory, threads, reading and writing descriptors it was
// handed, memfd_create, and recvmsg/sendmsg for passing descriptors.
#pragma once

#include <QString>
#include <QStringList>

namespace sandbox {

// Leaves the network: a new user and network namespace, so the process has only a loopback
// device that is down. Must be called while the process has one thread (first thing in
// main). False with the reason when the kernel refuses; the seccomp filter of confine() then
// still refuses sockets.
bool leaveNetwork(QString* error);

// Resource limits of a confined process.
struct Limits
{
    qint64 addressSpaceBytes = 1LL << 31; // RLIMIT_AS; not applied under AddressSanitizer,
                                          // whose shadow memory alone exceeds any such limit
    int cpuSeconds = 60;                  // RLIMIT_CPU (per worker lifetime, soft and hard)
    // RLIMIT_FSIZE: the worker writes no files. A memfd counts as a file, so a worker that
    // returns pictures in a memfd sets this to the largest picture it writes. A write beyond
    // the limit fails with EFBIG (SIGXFSZ is ignored, so it does not kill the process); so
    // does every write to a stdout or stderr that is a regular file: give the worker pipes.
    qint64 fileSizeBytes = 0;
};

// Confines the calling process for good, after its start-up (plugins, fonts and modules
// loaded) and before it starts a thread (where the kernel has Landlock, which confines only
// the calling thread and those it starts, a second thread makes it fail): rlimits; no new
// privileges; Landlock read-only access to readablePaths only (the system's data folders, e.g.
// /usr, /etc/fonts, /var/cache/fontconfig; missing ones are skipped) and no write anywhere, where
// the kernel has Landlock; and a seccomp filter that refuses, with EPERM, creating sockets,
// connecting, executing programs, opening files for writing or creating them, changing any file or
// its attributes, tracing, io_uring (which would bypass the filter), and, where Landlock is
// missing, opening any file by path at all. Descriptors the process already holds keep working, so
// a file handed over as a descriptor is read through that descriptor (QFile::open(int fd, ...)),
// never through a /proc/self/fd path, which is a path like any other. False with the reason when a
// step fails; the process is then partly confined and should exit.
bool confine(const Limits& limits, const QStringList& readablePaths, QString* error);

// The Landlock ABI version the kernel offers, 0 when it has none (confine() then refuses
// every open by path).
int landlockAbi();

} // namespace sandbox
