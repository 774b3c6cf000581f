// A name search below a tree of 200,000 files in 2,000 folders against find -iname.
#include "bench/search/BenchSupport.h"
#include "service/vt_Searcher.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    bench::BenchHome home;
    const QString tree = home.path() + QStringLiteral("/tree");
    static const char* const words[] = {"report", "holiday", "invoice", "notes", "scan"};
    for (int f = 0; f < 2'000; ++f) {
        const QString folder = tree + QStringLiteral("/%1/folder %2").arg(f / 100).arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < 100; ++i)
            bench::writeFile(folder + QStringLiteral("/%1 %2.txt")
                                          .arg(QLatin1String(words[(f + i) % 5]))
                                          .arg(f * 100 + i),
                             i % 16);
    }

    qsizetype hits = 0;
    const double ours = bench::bestSeconds([&] {
        hits = vt_Searcher::doSpotlightSearch(tree, QString(), QStringLiteral("Invoice"), QString())
                   .size();
    });
    const double peer = bench::bestSeconds([&] {
        bench::runShell(QStringLiteral("find %1 -iname '*invoice*'").arg(bench::shellQuoted(tree)));
    });
    std::printf("search: %lld hits (capped at 600)\n", static_cast<long long>(hits));
    bench::report("name search below 200000 files", ours, peer, 1.2);
    return 0;
}
