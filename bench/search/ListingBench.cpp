// A search request listing a folder of 100,000 files (records, Finder-like sort, the first
// page polished and written as JSON) against find and sort over the same folder: warm, in
// this process, and as the first listing of a fresh process (this program again, with
// --list FOLDER STORAGE-ROOT), paired and alternating, as medians with CPU time and peak
// memory. A fresh process's first search pauses 0.2 s for the uploads match cache to get a
// head start; the ratio is also given without that pause.
#include "bench/search/BenchSupport.h"
#include "service/vt_Searcher.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The uploads match cache's head start, which a process's first search waits for.
constexpr double kRefreshPauseSeconds = 0.2;

qint64 listAsSearch(const QString& folder, const QString& storageRoot)
{
    QJsonObject request{
        {"request_type", "search"}, {"search_dir", folder}, {"vantree_folder", storageRoot}};
    vt_Searcher searcher;
    searcher.handleSearchRequest(request);
    return QJsonDocument(request).toJson(QJsonDocument::Compact).size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The fresh-process side: one listing.
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--list"))
        return listAsSearch(arguments.at(2), arguments.at(3)) > 0 ? 0 : 1;
    bench::BenchHome home;
    const QString folder = home.path() + QStringLiteral("/big");
    QDir().mkpath(folder);
    for (int i = 0; i < 100'000; ++i)
        bench::writeFile(folder + QStringLiteral("/Report %1 draft.txt").arg(i * 7919 % 100'000),
                         i % 64);

    const QString peerCommand =
        QStringLiteral("find %1 -maxdepth 1 -printf '%s %T@ %y %p\\n' | sort")
            .arg(bench::shellQuoted(folder));
    const double fresh =
        bench::reportFresh("listing 100000 files",
                           {{QStringLiteral("agent"),
                             {QCoreApplication::applicationFilePath(), QStringLiteral("--list"),
                              folder, home.storageRoot()}},
                            {QStringLiteral("find | sort"),
                             {QStringLiteral("/bin/sh"), QStringLiteral("-c"), peerCommand}}},
                           7, 1.2);
    std::printf("  the agent without the %.1f s pause of its first search: %.3f s\n",
                kRefreshPauseSeconds, fresh - kRefreshPauseSeconds);

    qint64 bytes = 0;
    const double ours =
        bench::bestSeconds([&] { bytes = listAsSearch(folder, home.storageRoot()); });
    const double peer = bench::bestSeconds([&] { bench::runShell(peerCommand); });
    std::printf("result page: %lld bytes of JSON\n", static_cast<long long>(bytes));
    bench::report("listing 100000 files, warm", ours, peer, 1.5);
    return 0;
}
