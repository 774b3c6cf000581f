// Shared pieces of the search benchmarks: a temporary home with a storage root, fixture
// trees made with plain system calls, wall-clock timing (best of several runs after one
// warm-up, so both sides read a warm page cache) and the peer command run through the
// shell with its output discarded.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

// HOME points into a temporary folder holding ~/Dropbox/Apps/vantree, so the agent's code
// finds a storage root and touches nothing of the real home.
class BenchHome
{
public:
    BenchHome()
    {
        m_path = QDir(m_dir.path()).canonicalPath();
        qputenv("HOME", QFile::encodeName(m_path));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_path + "/.config"));
        qputenv("VANTREE_SECRET_STORE", "file");
        QDir().mkpath(storageRoot() + "/data.vtrdata/sessions");
        QFile marker(storageRoot() + "/data.vtrdata/sessions_are_here.json");
        if (marker.open(QIODevice::WriteOnly))
            marker.write("{\"date\": 0}");
    }

    QString path() const { return m_path; }
    QString storageRoot() const { return m_path + "/Dropbox/Apps/vantree"; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// An empty file with some bytes, made without Qt so that fixtures build quickly.
inline void writeFile(const QString& path, int bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    static const QByteArray filler(4096, 'x');
    if (bytes > 0 && ::write(fd, filler.constData(), size_t(std::min(bytes, 4096))) < 0)
        std::perror("write");
    ::close(fd);
}

// Seconds of the fastest of `runs` timed runs, after one untimed warm-up run.
inline double bestSeconds(const std::function<void()>& work, int runs = 3)
{
    work();
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

// Runs the shell command with its output thrown away.
inline void runShell(const QString& command)
{
    QProcess::execute(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), command + QStringLiteral(" > /dev/null")});
}

// Single-quoted for the shell.
inline QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// One run of a program in a process of its own (nothing warmed up in it), its standard
// output thrown away: wall time, CPU time (user + system) and peak resident memory. The
// child is forked, so its peak counts this process's heap until it starts the program: run
// these while this process is small.
struct ProcessRun
{
    double wall = 0;
    double cpu = 0;
    double peakMegabytes = 0;
    bool ok = false;
};

inline ProcessRun runFresh(const QStringList& command)
{
    std::vector<std::string> words;
    for (const QString& word : command)
        words.push_back(QFile::encodeName(word).toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

struct FreshSide
{
    QString name;
    QStringList command;
};

// Fresh-process runs of every side, paired: each round runs every side once, the order
// rotated from round to round so that none gains from going first. Prints each side's
// medians and the agent's (the first side's) ratio of wall time to every other side's,
// answers the agent's median wall time.
inline double reportFresh(const char* name, const std::vector<FreshSide>& sides, int rounds,
                          double target)
{
    std::vector<std::vector<ProcessRun>> runs(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < sides.size(); ++i) {
            const size_t side = (i + size_t(round)) % sides.size();
            const ProcessRun run = runFresh(sides[side].command);
            if (!run.ok)
                std::fprintf(stderr, "%s failed\n", qPrintable(sides[side].name));
            runs[side].push_back(run);
        }
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    std::vector<double> walls;
    std::printf("%s, fresh process, medians of %d paired runs:\n", name, rounds);
    for (size_t side = 0; side < sides.size(); ++side) {
        std::vector<double> wall, cpu, peak;
        for (const ProcessRun& run : runs[side]) {
            wall.push_back(run.wall);
            cpu.push_back(run.cpu);
            peak.push_back(run.peakMegabytes);
        }
        walls.push_back(median(wall));
        std::printf("  %-28s wall %7.3f s   CPU %7.3f s   peak RSS %7.1f MB\n",
                    qPrintable(sides[side].name), walls.back(), median(cpu), median(peak));
    }
    for (size_t side = 1; side < sides.size(); ++side)
        std::printf("  ratio agent / %-15s %5.2f%s\n", qPrintable(sides[side].name),
                    walls[0] / walls[side],
                    side == 1 ? qPrintable(QStringLiteral("   (target <= %1)").arg(target)) : "");
    std::fflush(stdout);
    return walls.empty() ? 0.0 : walls[0];
}

inline void report(const char* name, double ours, double peer, double target)
{
    std::printf("%s: agent %.3f s, peer %.3f s, ratio %.2f (target <= %.1f)\n", name, ours, peer,
                ours / peer, target);
}

} // namespace bench
