// Runs an installed thumbnailer confined by bubblewrap: the system folders read-only, the
// input file alone at a fixed path, a private /tmp in memory of a bounded size for its
// output, no network and no other namespace shared, a clean environment, a time limit and
// a cap on the size of any file it writes. The file it wrote is handed out of the sandbox
// through a pipe and comes back as bytes, not decoded. Where bubblewrap is missing or cannot
// make its namespaces, nothing is run.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

namespace thumbnailers {

// What one run may use.
struct Limits
{
    std::chrono::milliseconds timeout{10'000}; // then the whole sandbox is killed
    qint64 maxOutputBytes = 32 * 1024 * 1024;  // largest file it may write; its /tmp holds
                                               // twice that
};

// One run: the program and its arguments as the sandbox sees them, with the input file at
// inputPath and the output expected at outputPath (both below the sandbox's own folders:
// see kInputFolder and kOutputFolder).
struct Job
{
    QString program; // absolute; bound read-only when outside the system folders
    QStringList arguments;
    int inputDescriptor = -1; // an open descriptor of the input file
    QString inputPath;        // where the sandbox shows it
    QString outputPath;       // where the program writes its picture
};

// The folders the sandbox shows the input file in and takes the output from.
inline const char kInputFolder[] = "/input";
inline const char kOutputFolder[] = "/tmp";

enum class Outcome
{
    Written,     // the program exited with 0 and wrote a file no larger than the cap
    Failed,      // it exited otherwise, or wrote nothing or too much, or could not start
    TimedOut,    // killed at the time limit
    Unavailable, // no sandbox on this machine: nothing was run
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    QByteArray output; // the written file's bytes (Written only)
};

// Runs the job. Safe to call from several threads at once.
Result runSandboxed(const Job& job, const Limits& limits);

// True when bubblewrap is installed and can create its namespaces here. Probed once; when
// it cannot, one line is logged.
bool sandboxAvailable();

} // namespace thumbnailers
