// Benchmark of the file actions against the standard tools, on the same data in one run:
//   item info of a folder of many small files    against  du -sb
//   copying a large file                         against  cp
//   comparing two identical large files          against  cmp
// Each figure is the best of several alternating runs after a warm-up, so both sides read
// from a warm page cache. Prints one line per pair with the ratio ours / peer. The
// comparison is also timed in a fresh process (this program again, with --compare A B)
// against cmp, with CPU time and peak memory, medians of paired runs.
//
//   bench_file_actions [--dir FOLDER] [--files N] [--mib N] [--runs N]
#include "bench/search/BenchSupport.h"
#include "platform/fileops/FileOperations.h"
#include "service/vt_Searcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

struct Options
{
    QString folder = QDir::tempPath();
    int files = 200000;
    int mebibytes = 1024;
    int runs = 3;
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments.at(i);
        const QString& value = arguments.at(i + 1);
        if (name == QLatin1String("--dir"))
            options.folder = value;
        else if (name == QLatin1String("--files"))
            options.files = value.toInt();
        else if (name == QLatin1String("--mib"))
            options.mebibytes = value.toInt();
        else if (name == QLatin1String("--runs"))
            options.runs = value.toInt();
    }
    return options;
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
}

void flushWrites()
{
    ::sync();
}

// Best times of ours and the peer's, alternating, after one warm-up run of each; prepare
// runs untimed before every timed run.
void compare(const char* what, const char* peerName, double target, int runs,
             const std::function<void()>& prepare, const std::function<void()>& ours,
             const std::function<void()>& peer)
{
    prepare();
    ours();
    prepare();
    peer();
    double bestOurs = 1e300, bestPeer = 1e300;
    for (int run = 0; run < runs; ++run) {
        // Each side goes first every other run, so neither gains from the order.
        for (int side = 0; side < 2; ++side) {
            prepare();
            if ((run + side) % 2 == 0)
                bestOurs = std::min(bestOurs, secondsOf(ours));
            else
                bestPeer = std::min(bestPeer, secondsOf(peer));
        }
    }
    std::printf("%-40s ours %8.3f s   %-7s %8.3f s   ratio %5.2f   (target <= %.1f)\n", what,
                bestOurs, peerName, bestPeer, bestOurs / bestPeer, target);
    std::fflush(stdout);
}

void makeManyFiles(const QString& top, int count)
{
    constexpr int kPerFolder = 1000;
    for (int i = 0; i < count; ++i) {
        const QString folder = top + QStringLiteral("/d%1").arg(i / kPerFolder);
        if (i % kPerFolder == 0)
            QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const QByteArray contents = QByteArray::number(i);
            if (::write(fd, contents.constData(), size_t(contents.size())) < 0)
                std::perror("write");
            ::close(fd);
        }
    }
}

void makeLargeFile(const QString& path, int mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    auto* words = reinterpret_cast<quint32*>(chunk.data());
    for (int i = 0; i < mebibytes; ++i) {
        QRandomGenerator::global()->fillRange(words, chunk.size() / 4);
        file.write(chunk);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The fresh-process side: one comparison; exit status 0 when the files are equal.
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--compare"))
        return fileops::contentsEqualAtPath(arguments.at(2), arguments.at(3)) ? 0 : 1;
    const Options options = parse(arguments);
    QTemporaryDir scratch(options.folder + QStringLiteral("/bench-file-actions-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder in %s\n", qPrintable(options.folder));
        return 1;
    }

    const QString many = scratch.filePath(QStringLiteral("many"));
    makeManyFiles(many, options.files);
    flushWrites();
    const QString infoLabel = QStringLiteral("item info, %1 files").arg(options.files);
    compare(
        qPrintable(infoLabel), "du -sb", 1.0, options.runs, [] {},
        [&] {
            const QJsonArray lines = vt_Searcher::infos(QUrl::fromLocalFile(many));
            if (lines.size() != 3 ||
                lines.at(1).toObject().value("value").toString().startsWith("> "))
                std::fprintf(stderr, "the walk was cut off\n");
        },
        [&] {
            runTool(QStringLiteral("du"), {QStringLiteral("-sb"), many});
        });

    const QString large = scratch.filePath(QStringLiteral("large.bin"));
    const QString copyOurs = scratch.filePath(QStringLiteral("copy-ours.bin"));
    const QString copyPeer = scratch.filePath(QStringLiteral("copy-peer.bin"));
    makeLargeFile(large, options.mebibytes);
    flushWrites();
    const QString copyLabel = QStringLiteral("copy, %1 MiB file").arg(options.mebibytes);
    compare(
        qPrintable(copyLabel), "cp", 1.1, options.runs,
        [&] {
            QFile::remove(copyOurs);
            QFile::remove(copyPeer);
            flushWrites();
        },
        [&] {
            QString error;
            if (!fileops::copyItemAtPath(large, copyOurs, &error))
                std::fprintf(stderr, "copy failed: %s\n", qPrintable(error));
        },
        [&] {
            runTool(QStringLiteral("cp"), {large, copyPeer});
        });

    flushWrites();
    const QString compareLabel =
        QStringLiteral("compare, two equal %1 MiB files").arg(options.mebibytes);
    compare(
        qPrintable(compareLabel), "cmp", 1.1, options.runs, [] {},
        [&] {
            if (!fileops::contentsEqualAtPath(large, copyPeer))
                std::fprintf(stderr, "the copies differ\n");
        },
        [&] {
            runTool(QStringLiteral("cmp"), {large, copyPeer});
        });
    bench::reportFresh(
        qPrintable(compareLabel),
        {{QStringLiteral("agent"),
          {QCoreApplication::applicationFilePath(), QStringLiteral("--compare"), large, copyPeer}},
         {QStringLiteral("cmp"), {QStringLiteral("cmp"), large, copyPeer}}},
        std::max(5, options.runs), 1.0);
    return 0;
}
