// The metadata index on a generated tree of names (by default 1,000,000 empty files in 20,000
// folders) and 20,000 small text files. Every figure is taken in fresh processes (this
// program again, in one of its child modes), paired with the peer's and alternating, as
// medians with CPU time and peak memory: the build from nothing against updatedb from
// nothing (its database removed first), both databases' sizes, a name-contains query against
// `plocate -i -b` (the same hits on both sides, checked) and `find -iname`, and a text word
// query against `grep -rli`; the queries also warm, in this process. The tree is made once
// and kept (pass its folder as the first argument; the second, if given, scales the number
// of names; --rounds N sets the paired runs, 3 by default).
//
//   bench_index [TREE [NAMES]] [--rounds N]
#include "bench/search/BenchSupport.h"
#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/index/IndexDatabase.h"
#include "platform/metadata/index/IndexSettings.h"
#include "platform/metadata/index/IndexState.h"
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

// The query from the index below the folders, newest first, at most maxCount hits (0: all):
// their paths.
QStringList indexQuery(const QString& text, const QStringList& scope, int maxCount)
{
    const QString date = QString::fromLatin1(md::kMDItemContentModificationDate);
    std::optional<mdq::QueryNode> query = mdq::parseQuery(text);
    mdq::planEvaluationOrder(*query);
    mdindex::IndexedQuery indexed(std::move(*query), {date});
    indexed.setSortOptionFlagsForAttribute(date, true);
    indexed.setSearchScope(scope);
    indexed.setMaxCount(maxCount);
    indexed.execute();
    if (!indexed.answeredFromIndex())
        std::fprintf(stderr, "warning: the query was not answered from the index\n");
    QStringList paths;
    for (int i = 0; i < indexed.resultCount(); ++i)
        paths.append(indexed.resultAtIndex(i)->path());
    return paths;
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

QStringList linesOf(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

const QString kNameQuery = QStringLiteral("( kMDItemDisplayName == \"*holiday 12*\"cd ) && "
                                          "(kMDItemSupportFileType != MDSystemFile)");
const QString kTextQuery =
    QStringLiteral("( * == \"zephyrine*\"cdw || kMDItemTextContent == \"zephyrine*\"cdw ) && "
                   "(kMDItemSupportFileType != MDSystemFile)");

// The child modes, run as fresh processes: "--build ROOT CACHE" builds the index of ROOT
// from nothing in CACHE; "--query QUERY SCOPE CACHE" answers a query as a search request
// does (newest first, at most 600) and prints the hits.
int childMode(const QStringList& arguments)
{
    const QString& mode = arguments.at(1);
    const QString cache = arguments.last();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    if (mode == QLatin1String("--build")) {
        qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(arguments.at(2)));
        mdindex::IndexDatabase::removeFiles(mdindex::databasePath());
        return mdindex::MetadataIndex::synchronizeNow() ? 0 : 1;
    }
    const QStringList hits = indexQuery(arguments.at(2), {arguments.at(3)}, 600);
    for (const QString& hit : hits)
        std::printf("%s\n", qPrintable(hit));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    if (arguments.size() >= 4 && (arguments.at(1) == QLatin1String("--build") ||
                                  arguments.at(1) == QLatin1String("--query")))
        return childMode(arguments);
    int rounds = 3;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--rounds"));
        at >= 0 && at + 1 < arguments.size()) {
        rounds = std::max(1, arguments.at(at + 1).toInt());
        arguments.remove(at, 2);
    }
    const QString root = QDir(arguments.value(1, QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/index-bench-tree")))
                             .absolutePath();
    const int names = arguments.value(2, QStringLiteral("1000000")).toInt();
    generateTree(root, names);

    QTemporaryDir work;
    qputenv("HOME", QFile::encodeName(work.path()));
    const QString cache = work.path() + QStringLiteral("/cache");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(root));
    const QString locateDb = work.path() + QStringLiteral("/plocate.db");
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("tree: %d names in %d folders and %d text files below %s\n", names,
                std::max(1, names / 50), kTextFiles, qPrintable(root));

    // Both builds from nothing: each run removes its database first (updatedb would
    // otherwise reuse the folders it read before).
    const QString updatedb = QStringLiteral("rm -f %1 && exec updatedb -U %2 -o %1 "
                                            "--require-visibility 0")
                                 .arg(bench::shellQuoted(locateDb), bench::shellQuoted(root));
    bench::reportFresh(
        "index build from nothing",
        {{QStringLiteral("agent"), {self, QStringLiteral("--build"), root, cache}},
         {QStringLiteral("updatedb"), {QStringLiteral("/bin/sh"), QStringLiteral("-c"), updatedb}}},
        rounds, 4.0);
    const qint64 ours = sizeOfFiles(mdindex::databasePath());
    const qint64 theirs = QFileInfo(locateDb).size();
    std::int64_t items = 0;
    {
        mdindex::IndexDatabase database;
        if (database.open(mdindex::databasePath(), mdindex::IndexDatabase::Mode::ReadOnly))
            items = mdindex::readIndexState(database).value_or(mdindex::IndexState{}).items;
    }
    std::printf("database: agent %.1f MB (%.0f bytes per item, %lld items; target <= 150), "
                "plocate %.1f MB; ratio %.2f (target <= 8)\n",
                double(ours) / 1e6, items ? double(ours) / double(items) : 0.0,
                static_cast<long long>(items), double(theirs) / 1e6, double(ours) / double(theirs));
    // The first pass meets what the builds left in the kernel's caches; the second, its own.
    const double rescan = secondsOf([] { mdindex::MetadataIndex::synchronizeNow(); });
    const double again = secondsOf([] { mdindex::MetadataIndex::synchronizeNow(); });
    std::printf("rescan without changes, in this process: %.2f s, again %.2f s\n", rescan, again);

    // The same hits: every item whose own name holds the text, without a cap.
    QStringList allHits = indexQuery(kNameQuery, {QStringLiteral("/")}, 0);
    QStringList located =
        linesOf(QStringLiteral("plocate"), {QStringLiteral("-d"), locateDb, QStringLiteral("-i"),
                                            QStringLiteral("-b"), QStringLiteral("holiday 12")});
    allHits.sort();
    located.sort();
    std::printf("name query: %lld hits, plocate %lld: %s\n", static_cast<long long>(allHits.size()),
                static_cast<long long>(located.size()),
                allHits == located ? "the same" : "DIFFERENT");
    QStringList hits;
    const double warm = bench::bestSeconds([&] { hits = indexQuery(kNameQuery, {"/"}, 600); });
    const double plocateWarm = bench::bestSeconds([&] {
        bench::runShell(
            QStringLiteral("plocate -d %1 -i -b 'holiday 12'").arg(bench::shellQuoted(locateDb)));
    });
    bench::report("name contains, warm, in this process against plocate -i -b", warm, plocateWarm,
                  0.5);
    bench::reportFresh(
        "name contains, whole process",
        {{QStringLiteral("agent"), {self, QStringLiteral("--query"), kNameQuery, "/", cache}},
         {QStringLiteral("plocate -i -b"),
          {QStringLiteral("plocate"), QStringLiteral("-d"), locateDb, QStringLiteral("-i"),
           QStringLiteral("-b"), QStringLiteral("holiday 12")}},
         {QStringLiteral("find -iname"),
          {QStringLiteral("find"), root, QStringLiteral("-iname"),
           QStringLiteral("*holiday 12*")}}},
        rounds, 1.0);

    const QString texts = root + QStringLiteral("/texts");
    const double textWarm =
        bench::bestSeconds([&] { hits = indexQuery(kTextQuery, {texts}, 600); });
    std::printf("text query: %lld hits; warm, in this process: %.4f s\n",
                static_cast<long long>(hits.size()), textWarm);
    bench::reportFresh(
        "text word, whole process",
        {{QStringLiteral("agent"), {self, QStringLiteral("--query"), kTextQuery, texts, cache}},
         {QStringLiteral("grep -rli"),
          {QStringLiteral("grep"), QStringLiteral("-rli"), QStringLiteral("zephyrine"), texts}}},
        rounds, 0.02);
    return 0;
}
