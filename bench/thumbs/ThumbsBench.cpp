// Benchmark of thumbnails and previews in the agent's own code path
// (vt_ImageUtils::imageDataForPath) against the standard tools, on the same photos in one
// run, many files per process on both sides:
//   4000x3000 JPEG photos into 256x192 JPEG thumbnails   against  vipsthumbnail, ImageMagick
//   4000x3000 JPEG photos into 768x1024 JPEG previews    against  vipsthumbnail, ImageMagick
//   4000x3000 PNG photos into 256x192 JPEG thumbnails    against  vipsthumbnail, ImageMagick
//   four thumbnails at once on four threads              against  one thread
// The peers run single-threaded (VIPS_CONCURRENCY=1, MAGICK_THREAD_LIMIT=1), as each of our
// thumbnails is; a second figure shows them with their default threads. ImageMagick runs
// as mogrify -thumbnail, which treats its files one after another in one process. Each
// figure is the best of several runs after a warm-up. Prints ratios ours / peer.
//
//   bench_thumbs [--jpegs N] [--pngs N] [--runs N]
#include "actions/vt_ImageUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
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

    comparePeers("JPEG photo -> 256x192 thumbnail", jpegs, QSizeF(256, 192), 0.54f, peers,
                 options.runs);
    comparePeers("JPEG photo -> 768x1024 preview", jpegs, QSizeF(768, 1024), 0.64f, peers,
                 options.runs);
    comparePeers("PNG photo -> 256x192 thumbnail", pngs, QSizeF(256, 192), 0.54f, peers,
                 options.runs);
    compareThreads(jpegs, QSizeF(256, 192), options.runs);
    return 0;
}
