// Building an uploads match cache over 200,000 files in 2,000 folders against find printing
// each item's size and path: warm, in this process (best of several runs), and in fresh
// processes (this program again, with --build FOLDER), paired and alternating, as medians
// with CPU time and peak memory; and the memory the cache keeps per file once it is built.
#include "bench/search/BenchSupport.h"
#include "search/vt_FileCompareCache.h"

#include <QCoreApplication>

namespace {

constexpr int kFolders = 2'000;
constexpr int kFilesPerFolder = 100;

// The resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The fresh-process side: one build.
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--build")) {
        vt_FileCompareCache cache;
        cache.buildCacheThread({});
        cache.buildCacheThread({arguments.at(2)});
        return 0;
    }
    bench::BenchHome home;
    const QString uploads = home.storageRoot() + QStringLiteral("/uploads");
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = uploads +
                               QStringLiteral("/%1/%2").arg(2000 + f / 12).arg(f % 12 + 1) +
                               QStringLiteral("/batch %1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder; ++i)
            bench::writeFile(folder + QStringLiteral("/photo_%1.jpg").arg(f * 100 + i), i % 32);
    }
    const int files = kFolders * kFilesPerFolder;

    // First, while this process is small: a forked child counts its parent's memory in its
    // peak until it starts the program.
    bench::reportFresh(
        "match cache over 200000 files",
        {{QStringLiteral("agent"),
          {QCoreApplication::applicationFilePath(), QStringLiteral("--build"), uploads}},
         {QStringLiteral("find -printf"),
          {QStringLiteral("find"), uploads, QStringLiteral("-printf"),
           QStringLiteral("%s %p\\n")}}},
        7, 0.8);

    vt_FileCompareCache cache;
    cache.setCachedFolders({uploads});
    // The memory one built cache holds, measured from an empty one.
    cache.buildCacheThread({});
    const qint64 before = residentBytes();
    cache.buildCacheThread({uploads});
    const qint64 after = residentBytes();
    std::printf("resident memory of the built cache: %.1f MiB, %.0f bytes per file "
                "(target <= 300)\n",
                double(after - before) / 1048576.0, double(after - before) / files);

    qsizetype keys = 0;
    const double ours = bench::bestSeconds([&] {
        cache.buildCacheThread({uploads});
        keys = cache.results().size();
    });
    const double peer = bench::bestSeconds([&] {
        bench::runShell(
            QStringLiteral("find %1 -printf '%s %p\\n'").arg(bench::shellQuoted(uploads)));
    });
    std::printf("index: %lld keys\n", static_cast<long long>(keys));
    bench::report("match cache over 200000 files, warm", ours, peer, 0.8);
    return 0;
}
