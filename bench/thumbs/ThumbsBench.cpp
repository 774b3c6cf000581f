// Benchmark of thumbnails and previews in the agent's own code path
// (vt_ImageUtils::imageDataForPath) against the standard tools, on the same photos in one
// run, many files per process on both sides:
//   4000x3000 JPEG photos into 256x192 JPEG thumbnails   against  vipsthumbnail, ImageMagick
//   4000x3000 JPEG photos into 768x1024 JPEG previews    against  vipsthumbnail, ImageMagick
//   4000x3000 PNG photos into 256x192 JPEG thumbnails    against  vipsthumbnail, ImageMagick
//   four thumbnails at once on four threads              against  one thread
//   JPEG and PNG thumbnails through the preview workers  against  the same readers in this
//     process (the agent's path before the workers); after this figure the rest of the run
//     goes through the workers, as the agent does
//   1600x1200 HEIC photos into 256x192 JPEG thumbnails   against  heif-thumbnailer run
//     directly, without the sandbox (ours runs it under bubblewrap, then reads its PNG)
//   source files into 256x192 JPEG thumbnails            shown alone (no peer draws them)
// The peers run single-threaded (VIPS_CONCURRENCY=1, MAGICK_THREAD_LIMIT=1), as each of our
// thumbnails is; a second figure shows them with their default threads. ImageMagick runs
// as mogrify -thumbnail, which treats its files one after another in one process. Each
// figure is the best of several runs after a warm-up. Prints ratios ours / peer.
//
//   bench_thumbs [--jpegs N] [--pngs N] [--runs N]
#include "actions/vt_ImageUtils.h"
#include "platform/icons/Icons.h"
#include "platform/metadata/extractors/FileDecoder.h"
#include "platform/quicklook/QuickLook.h"
#include "preview/WorkerDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Options
{
    int jpegs = 16;
    int pngs = 6;
    int runs = 3;
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const int value = arguments.at(i + 1).toInt();
        if (arguments.at(i) == QLatin1String("--jpegs"))
            options.jpegs = value;
        else if (arguments.at(i) == QLatin1String("--pngs"))
            options.pngs = value;
        else if (arguments.at(i) == QLatin1String("--runs"))
            options.runs = value;
    }
    return options;
}

// A photo-like picture: smooth colour fields with fine grain, different for every seed, so
// the JPEG coder sees the detail of a camera picture.
QImage photo(int seed)
{
    const QSize size(4000, 3000);
    std::vector<int> across(size.width()), down(size.height());
    for (int x = 0; x < size.width(); ++x)
        across[x] = int(60 * std::sin(x / (90.0 + seed)) + 30 * std::sin(x / 7.0 + seed));
    for (int y = 0; y < size.height(); ++y)
        down[y] = int(60 * std::cos(y / (70.0 + seed)) + 20 * std::sin(y / 5.0));
    QImage image(size, QImage::Format_RGB32);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 28) - 8;
            const int base = 128 + across[x] + down[y] + grain;
            line[x] = qRgb(qBound(0, base, 255), qBound(0, base - down[y] / 2, 255),
                           qBound(0, 255 - base + grain, 255));
        }
    }
    return image;
}

QStringList writePhotos(const QString& folder, int count, const char* format, int seed)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("photo%1.%2").arg(i).arg(QLatin1String(format)));
        photo(seed + i).save(path, format, 90);
        paths << path;
    }
    return paths;
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestOf(int runs, const std::function<void()>& work)
{
    work(); // warm-up: page cache, libraries, the icon theme
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, secondsOf(work));
    return best;
}

void runTool(const QString& program, const QStringList& arguments, bool singleThreaded)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (singleThreaded) {
        environment.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
        environment.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QStringLiteral("1"));
    }
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
}

// Our thumbnails of every file, encoded and dropped.
// Our thumbnails, each written to a file of the output folder (when one is given), as the
// peers write theirs.
void ours(const QStringList& files, const QSizeF& box, float quality, const QString& output = {})
{
    for (const QString& file : files) {
        const std::optional<QByteArray> data =
            vt_ImageUtils::imageDataForPath(file, box, true, quality);
        if (!data) {
            std::fprintf(stderr, "no image for %s\n", qPrintable(file));
            continue;
        }
        if (output.isEmpty())
            continue;
        QFile written(
            QDir(output).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".jpg")));
        if (!written.open(QIODevice::WriteOnly) || written.write(*data) != data->size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(written.fileName()));
    }
}

// The size of the first input's thumbnail in the folder, as "WxH".
QString outputSize(const QString& folder, const QStringList& files)
{
    const QSize size =
        QImageReader(QDir(folder).filePath(QFileInfo(files.value(0)).completeBaseName() +
                                           QStringLiteral(".jpg")))
            .size();
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

struct Peers
{
    QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    QString mogrify = QStandardPaths::findExecutable(QStringLiteral("mogrify"));
    QString output;
};

void comparePeers(const char* what, const QStringList& files, const QSizeF& box, float quality,
                  const Peers& peers, int runs)
{
    const QString ourOutput = peers.output + QStringLiteral("-ours");
    QDir().mkpath(ourOutput);
    const double ourTime = bestOf(runs, [&] { ours(files, box, quality, ourOutput); });
    std::printf("%-34s ours %7.1f ms/file, output %s\n", what, 1000 * ourTime / files.size(),
                qPrintable(outputSize(ourOutput, files)));
    const QString size = QStringLiteral("%1x%2").arg(box.width()).arg(box.height());
    const QString q = QString::number(std::lround(quality * 100));
    for (const bool single : {true, false}) {
        const char* threads = single ? "1 thread" : "default threads";
        if (!peers.vips.isEmpty()) {
            const QStringList arguments =
                QStringList{QStringLiteral("--size"), size, QStringLiteral("-o"),
                            peers.output + QStringLiteral("/%s.jpg[Q=") + q + QLatin1Char(']')} +
                files;
            const double t = bestOf(runs, [&] { runTool(peers.vips, arguments, single); });
            std::printf("  vs vipsthumbnail (%s) %7.1f ms/file  ratio %.2f, output %s\n", threads,
                        1000 * t / files.size(), ourTime / t,
                        qPrintable(outputSize(peers.output, files)));
        }
        if (!peers.mogrify.isEmpty()) {
            const QStringList arguments =
                QStringList{QStringLiteral("-path"),      peers.output,
                            QStringLiteral("-format"),    QStringLiteral("jpg"),
                            QStringLiteral("-thumbnail"), size,
                            QStringLiteral("-quality"),   q} +
                files;
            const double t = bestOf(runs, [&] { runTool(peers.mogrify, arguments, single); });
            std::printf("  vs ImageMagick -thumbnail (%s) %7.1f ms/file  ratio %.2f, output %s\n",
                        threads, 1000 * t / files.size(), ourTime / t,
                        qPrintable(outputSize(peers.output, files)));
        }
    }
}

void compareThreads(const QStringList& files, const QSizeF& box, int runs)
{
    const int rounds = 3; // every thread does as much work as the single thread
    const auto work = [&] {
        for (int i = 0; i < rounds; ++i)
            ours(files, box, 0.54f);
    };
    const double single = bestOf(runs, work);
    const double four = bestOf(runs, [&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(work);
        for (std::thread& thread : threads)
            thread.join();
    });
    const double thumbnails = double(rounds) * files.size();
    std::printf("four threads: %.1f thumbnails/s against %.1f on one thread: %.2fx\n",
                4 * thumbnails / four, thumbnails / single, 4 * single / four);
}

// Wall and CPU seconds (this process and its children) of one run.
struct Cost
{
    double wall = 0;
    double cpu = 0;
};

double cpuSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage = {};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

Cost costOf(const std::function<void()>& work)
{
    const double cpu = cpuSeconds();
    const double wall = secondsOf(work);
    return {wall, cpuSeconds() - cpu};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// HEIC photos through the installed thumbnailer under bubblewrap, against the same
// thumbnailer started directly; runs alternate between the two, medians are printed. The
// sandboxed program's CPU time does not reach this process's children's account (it is
// reaped inside the sandbox's process namespace), so ours shows the agent's own CPU.
void compareHeic(const QString& folder, int count, int runs)
{
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    const QString thumbnailer = QStandardPaths::findExecutable(QStringLiteral("heif-thumbnailer"));
    if (encoder.isEmpty() || thumbnailer.isEmpty()) {
        std::fprintf(stderr, "heif-enc or heif-thumbnailer not found (libheif-examples, "
                             "heif-thumbnailer): no HEIC figures\n");
        return;
    }
    // One photo encoded (slow), copied: every copy is decoded afresh.
    const QString source = QDir(folder).filePath(QStringLiteral("heic-source.png"));
    photo(7).scaled(1600, 1200).save(source, "png");
    const QString first = QDir(folder).filePath(QStringLiteral("photo0.heic"));
    runTool(encoder,
            {QStringLiteral("-q"), QStringLiteral("60"), QStringLiteral("-o"), first, source},
            false);
    QStringList files{first};
    for (int i = 1; i < count; ++i) {
        files << QDir(folder).filePath(QStringLiteral("photo%1.heic").arg(i));
        QFile::copy(first, files.last());
    }
    const QString output = QDir(folder).filePath(QStringLiteral("out/heic.png"));
    const auto direct = [&] {
        for (const QString& file : files)
            runTool(thumbnailer, {QStringLiteral("-s"), QStringLiteral("256"), file, output},
                    false);
    };
    const auto sandboxed = [&] { ours(files, QSizeF(256, 192), 0.54f); };
    sandboxed(); // warm-up
    direct();
    std::vector<double> oursWall, oursCpu, peerWall, peerCpu;
    for (int i = 0; i < std::max(runs, 5); ++i) {
        const Cost a = costOf(sandboxed);
        const Cost b = costOf(direct);
        oursWall.push_back(a.wall);
        oursCpu.push_back(a.cpu);
        peerWall.push_back(b.wall);
        peerCpu.push_back(b.cpu);
    }
    const double n = files.size();
    std::printf(
        "HEIC 1600x1200 -> 256x192 thumbnail  ours %6.1f ms/file (CPU in the agent %6.1f ms)\n"
        "  vs heif-thumbnailer without sandbox %6.1f ms/file (CPU %6.1f ms)  ratio %.2f\n",
        1000 * median(oursWall) / n, 1000 * median(oursCpu) / n, 1000 * median(peerWall) / n,
        1000 * median(peerCpu) / n, median(oursWall) / median(peerWall));
}

// CPU seconds the processes have used.
double cpuSecondsOf(const std::vector<pid_t>& processes)
{
    double total = 0;
    for (const pid_t pid : processes)
        total += preview::processCpuSeconds(pid);
    return total;
}

// Peak resident memory of the processes, from /proc/PID/status (VmHWM), in MB.
double peakMegabytesOf(const std::vector<pid_t>& processes)
{
    double total = 0;
    for (const pid_t pid : processes) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                total += line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        }
    }
    return total;
}

// Thumbnails through the preview workers against the same readers in this process: paired
// runs, alternating, medians. The workers' CPU time is read from /proc, as they are not
// reaped. Leaves the workers installed.
std::shared_ptr<preview::WorkerPool> compareWorkers(const QStringList& jpegs,
                                                    const QStringList& pngs, int runs)
{
    const std::shared_ptr<preview::WorkerPool> pool = preview::installPreviewWorkers(4);
    const auto throughWorkers = std::make_shared<preview::WorkerThumbnailer>(pool);
    for (const auto& [what, files] : {std::pair{"JPEG photo -> 256x192 thumbnail", jpegs},
                                      std::pair{"PNG photo -> 256x192 thumbnail", pngs}}) {
        std::vector<double> hereWall, hereCpu, workerWall, workerCpu;
        const auto run = [&files = files] { ours(files, QSizeF(256, 192), 0.54f); };
        for (int i = 0; i < std::max(runs, 5) + 1; ++i) {
            quicklook::setThumbnailer(nullptr);
            const Cost here = costOf(run);
            quicklook::setThumbnailer(throughWorkers);
            const double workersBefore = cpuSecondsOf(pool->workerIds());
            const Cost workers = costOf(run);
            if (i == 0)
                continue; // warm-up: page cache, the workers' start
            hereWall.push_back(here.wall);
            hereCpu.push_back(here.cpu);
            workerWall.push_back(workers.wall);
            workerCpu.push_back(workers.cpu + cpuSecondsOf(pool->workerIds()) - workersBefore);
        }
        const double n = files.size();
        std::printf("%-34s in this process %6.1f ms/file (CPU %6.1f ms)\n"
                    "  through the workers %6.1f ms/file (CPU, agent and workers, %6.1f ms)  "
                    "ratio %.2f\n",
                    what, 1000 * median(hereWall) / n, 1000 * median(hereCpu) / n,
                    1000 * median(workerWall) / n, 1000 * median(workerCpu) / n,
                    median(workerWall) / median(hereWall));
    }
    return pool;
}

// Pictures of source files' first lines; no standard tool draws them to compare with.
void timeText(const QString& folder, int runs)
{
    QStringList files;
    for (int i = 0; i < 50; ++i) {
        files << QDir(folder).filePath(QStringLiteral("source%1.c").arg(i));
        QFile file(files.last());
        if (file.open(QIODevice::WriteOnly)) {
            for (int line = 0; line < 200; ++line)
                file.write(QByteArray("\tint value") + QByteArray::number(line * i) +
                           " = compute(" + QByteArray::number(line) + ", \"text\");\n");
        }
    }
    const Cost cost = costOf([&] {
        for (int i = 0; i < runs; ++i)
            ours(files, QSizeF(256, 192), 0.54f);
    });
    const double n = double(files.size()) * runs;
    std::printf("source file -> 256x192 thumbnail     ours %6.1f ms/file (CPU %6.1f ms)\n",
                1000 * cost.wall / n, 1000 * cost.cpu / n);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const Options options = parse(application.arguments());
    QTemporaryDir folder;
    Peers peers;
    peers.output = QDir(folder.path()).filePath(QStringLiteral("out"));
    QDir().mkpath(peers.output);
    if (peers.vips.isEmpty())
        std::fprintf(stderr, "vipsthumbnail not found (Debian package libvips-tools)\n");
    if (peers.mogrify.isEmpty())
        std::fprintf(stderr, "mogrify not found (Debian package imagemagick)\n");

    std::printf("making %d JPEG and %d PNG photos of 4000x3000...\n", options.jpegs, options.pngs);
    const QStringList jpegs = writePhotos(folder.path(), options.jpegs, "jpg", 1);
    const QStringList pngs = writePhotos(folder.path(), options.pngs, "png", 100);

    const std::shared_ptr<preview::WorkerPool> pool = compareWorkers(jpegs, pngs, options.runs);
    comparePeers("JPEG photo -> 256x192 thumbnail", jpegs, QSizeF(256, 192), 0.54f, peers,
                 options.runs);
    comparePeers("JPEG photo -> 768x1024 preview", jpegs, QSizeF(768, 1024), 0.64f, peers,
                 options.runs);
    comparePeers("PNG photo -> 256x192 thumbnail", pngs, QSizeF(256, 192), 0.54f, peers,
                 options.runs);
    compareThreads(jpegs, QSizeF(256, 192), options.runs);
    compareHeic(folder.path(), 8, options.runs);
    timeText(folder.path(), options.runs);
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage = {};
        getrusage(who, &usage);
        std::printf("peak RSS %s %.1f MB\n",
                    who == RUSAGE_SELF ? "of this process" : "of the largest finished child",
                    usage.ru_maxrss / 1024.0);
    }
    const std::vector<pid_t> workers = pool->workerIds();
    std::printf("peak RSS of the %zu preview workers %.1f MB in all\n", workers.size(),
                peakMegabytesOf(workers));
    return 0;
}
