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
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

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

inline void report(const char* name, double ours, double peer, double target)
{
    std::printf("%s: agent %.3f s, peer %.3f s, ratio %.2f (target <= %.1f)\n", name, ours, peer,
                ours / peer, target);
}

} // namespace bench
