// The metadata index on a generated tree of names (by default 1,000,000 empty files in 20,000
// folders) and 20,000 small text files: its build time, size and peak memory against
// updatedb, a name-contains query against `plocate -i` and `find -iname`, and a text word
// query against `grep -rli`. The tree is made once and kept (pass its folder as the first
// argument; the second, if given, scales the number of names; the third keeps the index).
#include "bench/search/BenchSupport.h"
#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/index/IndexSettings.h"
#include "platform/metadata/index/IndexedQuery.h"
#include "platform/metadata/index/MetadataIndex.h"
#include "platform/metadata/query/QueryParser.h"
#include "platform/metadata/query/QueryPlanner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr const char* kWords[] = {
    "report", "holiday", "invoice", "notes",  "scan",    "budget", "draft",  "photo",
    "letter", "minutes", "summary", "backup", "project", "travel", "recipe", "contract",
    "thesis", "slides",  "receipt", "agenda", "family",  "garden", "music",  "archive"};
constexpr const char* kExtensions[] = {"doc", "mp3", "zip", "mov", "xlsx", "bin", "odt", "flac"};
constexpr const char* kTextWords[] = {"alpha", "river",  "stone",  "cloud",   "ember",
                                      "north", "velvet", "signal", "harbour", "lantern"};

constexpr int kTextFiles = 20'000;
constexpr int kTextFolders = 200;

long long peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Names of files spread over folders of 50 each, and text files of about 120 words, one in
// a hundred holding the rare word "zephyrine".
void generateTree(const QString& root, int names)
{
    const QString marker = root + QStringLiteral("/.complete-%1").arg(names);
    if (QFileInfo::exists(marker))
        return;
    std::printf("generating %d names below %s ...\n", names, qPrintable(root));
    std::fflush(stdout);
    QDir(root).removeRecursively();
    const int folders = std::max(1, names / 50);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/names/%1/%2 %3")
                                          .arg(f / 200)
                                          .arg(QLatin1String(kWords[f % 24]))
                                          .arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < 50; ++i) {
            const unsigned r = next();
            bench::writeFile(folder + QStringLiteral("/%1 %2 %3.%4")
                                          .arg(QLatin1String(kWords[(r >> 8) % 24]))
                                          .arg(QLatin1String(kWords[(r >> 16) % 24]))
                                          .arg((r >> 4) % 10000)
                                          .arg(QLatin1String(kExtensions[r % 8])),
                             0);
        }
    }
    for (int t = 0; t < kTextFiles; ++t) {
        const QString folder = root + QStringLiteral("/texts/%1").arg(t % kTextFolders);
        if (t < kTextFolders)
            QDir().mkpath(folder);
        QByteArray text;
        for (int w = 0; w < 120; ++w) {
            text += kTextWords[next() % 10];
            text += w % 12 == 11 ? "\n" : " ";
        }
        if (t % 100 == 7)
            text += "the zephyrine wind\n";
        QFile file(folder + QStringLiteral("/note %1.txt").arg(t));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    QFile done(marker);
    if (done.open(QIODevice::WriteOnly))
        done.write("ok");
}

// Runs the query from the index below the folders, as a search request does (newest first,
// at most 600), and answers the number of hits.
int indexQuery(const QString& text, const QStringList& scope)
{
    const QString date = QString::fromLatin1(md::kMDItemContentModificationDate);
    std::optional<mdq::QueryNode> query = mdq::parseQuery(text);
    mdq::planEvaluationOrder(*query);
    mdindex::IndexedQuery indexed(std::move(*query), {date});
    indexed.setSortOptionFlagsForAttribute(date, true);
    indexed.setSearchScope(scope);
    indexed.setMaxCount(600);
    indexed.execute();
    if (!indexed.answeredFromIndex())
        std::printf("warning: the query was not answered from the index\n");
    return indexed.resultCount();
}

double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

qint64 sizeOfFiles(const QString& path)
{
    qint64 total = 0;
    for (const char* suffix : {"", "-wal", "-shm"})
        total += QFileInfo(path + QLatin1String(suffix)).size();
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString root = QDir(arguments.value(1, QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/index-bench-tree")))
                             .absolutePath();
    const int names = arguments.value(2, QStringLiteral("1000000")).toInt();
    generateTree(root, names);

    QTemporaryDir work;
    qputenv("HOME", QFile::encodeName(work.path()));
    // A third argument keeps the index there, for a look at it afterwards.
    qputenv("XDG_CACHE_HOME",
            QFile::encodeName(arguments.value(3, work.path() + QStringLiteral("/cache"))));
    qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(root));
    const QString locateDb = work.path() + QStringLiteral("/plocate.db");

    // With a kept index, "--queries-only" as the fourth argument times just the queries.
    const bool queriesOnly = arguments.value(4) == QLatin1String("--queries-only");
    if (!queriesOnly) {
        // Build times: names and attributes only, then with the text files too.
        const QString namesOnly = root + QStringLiteral("/names");
        qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(namesOnly));
        const double build = secondsOf([] { mdindex::MetadataIndex::synchronizeNow(); });
        const qint64 namesSize = sizeOfFiles(mdindex::databasePath());
        const double updatedb = bench::bestSeconds(
            [&] {
                bench::runShell(
                    QStringLiteral("updatedb -U %1 -o %2 --require-visibility 0")
                        .arg(bench::shellQuoted(namesOnly), bench::shellQuoted(locateDb)));
            },
            1);
        const double rescan = secondsOf([] { mdindex::MetadataIndex::synchronizeNow(); });
        std::printf("index build of %d names: %.2f s, database %.1f MB; rescan without changes "
                    "%.2f s\n",
                    names, build, double(namesSize) / 1e6, rescan);
        bench::report("index build against updatedb", build, updatedb, 10.0);

        qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(root));
        const double fullBuild = secondsOf([] { mdindex::MetadataIndex::synchronizeNow(); });
        bench::runShell(QStringLiteral("updatedb -U %1 -o %2 --require-visibility 0")
                            .arg(bench::shellQuoted(root), bench::shellQuoted(locateDb)));
        std::printf("index build with %d text files: %.2f s, database %.1f MB, peak RSS %.1f MB "
                    "(budget 150)\n",
                    kTextFiles, fullBuild, double(sizeOfFiles(mdindex::databasePath())) / 1e6,
                    double(peakResidentKilobytes()) / 1024.0);
    }
    qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(root));
    if (queriesOnly)
        bench::runShell(QStringLiteral("updatedb -U %1 -o %2 --require-visibility 0")
                            .arg(bench::shellQuoted(root), bench::shellQuoted(locateDb)));

    const QString nameQuery = QStringLiteral("( kMDItemDisplayName == \"*holiday 12*\"cd ) && "
                                             "(kMDItemSupportFileType != MDSystemFile)");
    int hits = 0;
    const double ours = bench::bestSeconds([&] { hits = indexQuery(nameQuery, {"/"}); });
    const double plocate = bench::bestSeconds([&] {
        bench::runShell(
            QStringLiteral("plocate -d %1 -i 'holiday 12'").arg(bench::shellQuoted(locateDb)));
    });
    std::printf("name query: %d hits kept\n", hits);
    bench::report("name contains against plocate -i", ours, plocate, 0.5);
    const double find = bench::bestSeconds(
        [&] {
            bench::runShell(
                QStringLiteral("find %1 -iname '*holiday 12*'").arg(bench::shellQuoted(root)));
        },
        1);
    std::printf("name contains against find -iname: agent %.4f s, find %.3f s, %.0fx faster "
                "(target >= 100x)\n",
                ours, find, find / ours);

    const QString texts = root + QStringLiteral("/texts");
    const QString textQuery =
        QStringLiteral("( * == \"zephyrine*\"cdw || kMDItemTextContent == \"zephyrine*\"cdw ) && "
                       "(kMDItemSupportFileType != MDSystemFile)");
    const double oursText = bench::bestSeconds([&] { hits = indexQuery(textQuery, {texts}); });
    const double grep = bench::bestSeconds(
        [&] {
            bench::runShell(
                QStringLiteral("grep -rli zephyrine %1").arg(bench::shellQuoted(texts)));
        },
        1);
    std::printf("text query: %d hits; agent %.4f s, grep -rli %.3f s, %.0fx faster "
                "(target >= 50x)\n",
                hits, oursText, grep, grep / oursText);
    return 0;
}
