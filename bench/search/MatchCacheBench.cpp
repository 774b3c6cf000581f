// Building an uploads match cache over 200,000 files in 2,000 folders against find printing
// each item's size and path.
#include "bench/search/BenchSupport.h"
#include "search/vt_FileCompareCache.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    bench::BenchHome home;
    const QString uploads = home.storageRoot() + QStringLiteral("/uploads");
    for (int f = 0; f < 2'000; ++f) {
        const QString folder = uploads +
                               QStringLiteral("/%1/%2").arg(2000 + f / 12).arg(f % 12 + 1) +
                               QStringLiteral("/batch %1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < 100; ++i)
            bench::writeFile(folder + QStringLiteral("/photo_%1.jpg").arg(f * 100 + i), i % 32);
    }

    vt_FileCompareCache cache;
    cache.setCachedFolders({uploads});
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
    bench::report("match cache over 200000 files", ours, peer, 1.0);
    return 0;
}
