// A search request listing a folder of 100,000 files (records, Finder-like sort, the first
// page polished and written as JSON) against find and sort over the same folder.
#include "bench/search/BenchSupport.h"
#include "service/vt_Searcher.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    bench::BenchHome home;
    const QString folder = home.path() + QStringLiteral("/big");
    QDir().mkpath(folder);
    for (int i = 0; i < 100'000; ++i)
        bench::writeFile(folder + QStringLiteral("/Report %1 draft.txt").arg(i * 7919 % 100'000),
                         i % 64);

    qint64 bytes = 0;
    const double ours = bench::bestSeconds([&] {
        QJsonObject request{{"request_type", "search"},
                            {"search_dir", folder},
                            {"vantree_folder", home.storageRoot()}};
        vt_Searcher searcher;
        searcher.handleSearchRequest(request);
        bytes = QJsonDocument(request).toJson(QJsonDocument::Compact).size();
    });
    const double peer = bench::bestSeconds([&] {
        bench::runShell(QStringLiteral("find %1 -maxdepth 1 -printf '%s %T@ %y %p\\n' | sort")
                            .arg(bench::shellQuoted(folder)));
    });
    std::printf("result page: %lld bytes of JSON\n", static_cast<long long>(bytes));
    bench::report("listing 100000 files", ours, peer, 1.5);
    return 0;
}
