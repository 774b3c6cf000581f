#include "platform/metadata/index/MetadataIndex.h"

#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/index/IndexDatabase.h"
#include "platform/metadata/index/IndexSettings.h"
#include "platform/metadata/index/IndexState.h"
#include "platform/metadata/index/IndexedQuery.h"
#include "platform/metadata/query/QueryParser.h"
#include "platform/metadata/query/QueryPlanner.h"
#include "platform/metadata/scan/ScanQuery.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"
#include "utils/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QString kDate = QString::fromLatin1(md::kMDItemContentModificationDate);

mdq::QueryNode parsed(const QString& text)
{
    std::optional<mdq::QueryNode> query = mdq::parseQuery(text);
    EXPECT_TRUE(query) << text.toStdString();
    if (!query)
        return {};
    mdq::planEvaluationOrder(*query);
    return *query;
}

QStringList pathsOf(const MDQuery& query)
{
    QStringList paths;
    for (int i = 0; i < query.resultCount(); ++i)
        paths.append(query.resultAtIndex(i)->path());
    return paths;
}

// The query's hits, newest first, from the index (fromIndex tells whether the index
// answered) or from a scan.
QStringList viaIndex(const QString& text, const QStringList& scope, bool* fromIndex = nullptr,
                     int maxCount = 0)
{
    mdindex::IndexedQuery query(parsed(text), {kDate});
    query.setSortOptionFlagsForAttribute(kDate, true);
    query.setSearchScope(scope);
    query.setMaxCount(maxCount);
    EXPECT_TRUE(query.execute());
    if (fromIndex)
        *fromIndex = query.answeredFromIndex();
    return pathsOf(query);
}

QStringList viaScan(const QString& text, const QStringList& scope, int maxCount = 0)
{
    scan::ScanQuery query(parsed(text), {kDate});
    query.setSortOptionFlagsForAttribute(kDate, true);
    query.setSearchScope(scope);
    query.setMaxCount(maxCount);
    EXPECT_TRUE(query.execute());
    return pathsOf(query);
}

// Queries of every kind that the index narrows by its tables, each answered from the index
// and by a scan.
const char* const kOracleQueries[] = {
    // Names: contains, prefixes, short pieces, case and diacritics, display names.
    R"(kMDItemDisplayName == "*ab*"cd)",
    R"(( kMDItemDisplayName == "*report*"cd ) && (kMDItemSupportFileType != MDSystemFile))",
    R"(kMDItemFSName == "résumé*"cd)",
    R"(kMDItemFSName == "résumé*"c)",
    R"(kMDItemFSName == "Ré*")",
    R"(kMDItemFSName == "y")",
    R"(kMDItemDisplayName == "*meeting*"cd)",
    R"(kMDItemFSName == "*.txt" && kMDItemFSName == "*e*")",
    // The exact-name query of link resolution, with a quote and an asterisk.
    R"(kMDItemFSName == "a\"b\*c.txt")",
    R"(kMDItemFSName == "A\"B\*C.TXT"cd)",
    // Types, as the web application asks for them.
    R"(kMDItemContentTypeTree == "public.image")",
    R"(( kMDItemContentTypeTree == "public.folder" ))",
    R"(kMDItemContentType == "public.mp3" || kMDItemContentTypeTree == "public.image")",
    R"(kMDItemContentTypeTree == "public.text" && kMDItemDisplayName == "*re*"cd)",
    // Text content: words and prefixes, inside a camel-case word, with diacritics.
    R"(( * == "quarter*"cdw || kMDItemTextContent == "quarter*"cdw ))",
    R"(kMDItemTextContent == "bar*"cdw)",
    R"(kMDItemTextContent == "numero"cdw)",
    R"(kMDItemTextContent == "quartz*"w)",
    R"(kMDItemTextContent == "*about*"cd)",
    R"(* == "meet*"cdw)",
    // Negation and alternatives.
    R"(!(kMDItemFSName == "*.txt"c))",
    R"(kMDItemFSName == "zz*" || !(kMDItemContentTypeTree == "public.text"))",
    // Sizes and dates.
    R"(kMDItemFSSize > 50)",
    R"(kMDItemFSSize != 1)",
    R"(kMDItemContentModificationDate >= $time.iso(2020-01-01T05:00:00Z))",
    R"(kMDItemContentModificationDate < 600000000)",
    R"(kMDItemOMUserTags == "urgent"c)",
    R"(* == "client"cdw)",
    // Modifiers in brackets, after the operator or the attribute name.
    R"(kMDItemDisplayName ==[cd] "*ab*")",
    R"(kMDItemFSName[cd] == "résumé*")",
    R"(kMDItemFSName ==[c] "résumé*")",
    R"(kMDItemTextContent ==[cdw] "quarter*")",
    R"(* ==[cdw] "meet*")",
    R"(kMDItemOMUserTags[c] == "urgent")",
    // The single-character wildcard, in names and in words.
    R"(kMDItemFSName == "ab?d.png"c)",
    R"(kMDItemFSName == "?z.txt")",
    R"(kMDItemDisplayName == "*r?port*"cd)",
    R"(kMDItemFSName == "a\"b?c.txt")",
    R"(kMDItemFSName == "R?sum?*"cd)",
    R"(kMDItemTextContent == "quar?erly"cdw)",
    R"(kMDItemTextContent == "?uarterly"cdw)",
    // Ranges, and the file system's content change date.
    R"(InRange(kMDItemFSSize, 2, 50))",
    R"(kMDItemFSName == "*.txt" && InRange(kMDItemFSSize, 5, 30))",
    R"(InRange(kMDItemContentModificationDate, $time.iso(2020-01-01T03:00:00Z), $time.iso(2020-01-01T09:00:00Z)))",
    R"(InRange(kMDItemFSContentChangeDate, 599540000, 599560000))",
    R"(kMDItemFSContentChangeDate >= $time.iso(2020-01-01T05:00:00Z))",
};

class MetadataIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = m_home.makeFolder(QStringLiteral("indexed"));
        qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(m_root));
        qunsetenv("VANTREE_INDEX");
    }
    void TearDown() override
    {
        mdindex::MetadataIndex::stop();
        qunsetenv("VANTREE_INDEX_ROOTS");
    }

    QString write(const QString& relative, const QByteArray& contents = "x", int day = 0)
    {
        const QString path = m_home.writeFile(QStringLiteral("indexed/") + relative, contents);
        // Distinct dates give the sorted results one order.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(
            QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(day) * 3600),
            QFileDevice::FileModificationTime));
        return path;
    }

    QString at(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    // A tree with names, types, text, mail subjects and tags that the queries below tell
    // apart, below the folder (relative to the root, ending in "/"), its dates shifted by
    // the hours given.
    void writeFixture(const QString& under = {}, int laterBy = 0)
    {
        const auto write = [&](const QString& relative, const QByteArray& contents, int day) {
            return this->write(under + relative, contents, day + laterBy);
        };
        write(QStringLiteral("Docs/abc report.txt"), "quarterly numbers for the fooBarBaz team", 1);
        write(QStringLiteral("Docs/Résumé final.txt"), "curriculum vitae", 2);
        write(QStringLiteral("Docs/resume draft.md"), "Quartz and more", 3);
        write(QStringLiteral("Docs/Deep/er/ABcd.png"), "png", 4);
        write(QStringLiteral("Docs/Deep/photo.JPG"), "jpg", 5);
        write(QStringLiteral("Docs/zz.txt"), "nothing about ab here; numéro", 6);
        write(QStringLiteral("Docs/a\"b*c.txt"), "quote and star", 7);
        write(QStringLiteral("Docs/a\"bXc.txt"), "almost", 8);
        write(QStringLiteral("Mail/m1.eml"),
              "From: a@example.com\r\nSubject: Meeting on Friday\r\n\r\nbody text\r\n", 9);
        write(QStringLiteral("Music/track.mp3"), QByteArray(100, 'm'), 10);
        write(QStringLiteral(".hidden/abc.txt"), "hidden quarterly", 11);
        write(QStringLiteral("Docs/.abc-hidden.txt"), "hidden", 12);
        write(QStringLiteral("x/y"), "short names", 13);
        const QString tagged = write(QStringLiteral("Docs/tagged.txt"), "plain", 14);
        const QByteArray tags = "Urgent, client work";
        m_tagsWork = ::setxattr(QFile::encodeName(tagged).constData(), "user.xdg.tags",
                                tags.constData(), size_t(tags.size()), 0) == 0;
    }

    TempHome m_home;
    QString m_root;
    bool m_tagsWork = false;
};

TEST_F(MetadataIndexTest, GivesTheScansResultsForEveryKindOfQuery)
{
    writeFixture();
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());

    for (const char* text : kOracleQueries) {
        const QString query = QString::fromUtf8(text);
        bool fromIndex = false;
        const QStringList indexed = viaIndex(query, {m_root}, &fromIndex);
        EXPECT_TRUE(fromIndex) << text;
        EXPECT_EQ(indexed, viaScan(query, {m_root})) << text;
        // Capped, the same best hits.
        EXPECT_EQ(viaIndex(query, {at("Docs")}, nullptr, 2), viaScan(query, {at("Docs")}, 2))
            << text;
    }
    if (m_tagsWork) {
        EXPECT_EQ(viaIndex(R"(kMDItemOMUserTags == "urgent"c)", {m_root}),
                  QStringList{at("Docs/tagged.txt")});
    }
    // A few answers spelled out, so that index and scan cannot agree on nothing.
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "a\"b\*c.txt")", {m_root}),
              QStringList{at("Docs/a\"b*c.txt")});
    EXPECT_EQ(viaIndex(R"(kMDItemTextContent == "bar*"cdw)", {m_root}),
              QStringList{at("Docs/abc report.txt")});
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "résumé*"cd)", {m_root}),
              (QStringList{at("Docs/resume draft.md"), at("Docs/Résumé final.txt")}));
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "a\"b?c.txt")", {m_root}),
              (QStringList{at("Docs/a\"bXc.txt"), at("Docs/a\"b*c.txt")}));
    EXPECT_EQ(viaIndex(R"(InRange(kMDItemFSContentChangeDate, $time.iso(2020-01-01T03:00:00Z), )"
                       R"($time.iso(2020-01-01T05:00:00Z)))",
                       {m_root}),
              (QStringList{at("Docs/Deep/photo.JPG"), at("Docs/Deep/er/ABcd.png"),
                           at("Docs/resume draft.md")}));
}

// Dates relative to the clock: yesterday, this week, month and year and those before, in
// the index as in the scan.
TEST_F(MetadataIndexTest, RelativeDatesAgreeWithTheScan)
{
    // The clock on Wednesday 17 June 2020 at noon; days begin at midnight UTC and weeks on
    // Monday.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime now(QDate(2020, 6, 17), QTime(12, 0), Qt::UTC);
    Clock::setOverride([now] { return double(now.toSecsSinceEpoch()); });
    const struct
    {
        const char* name;
        QDateTime modified;
    } files[] = {
        {"today.txt", QDateTime(QDate(2020, 6, 17), QTime(8, 0), Qt::UTC)},
        {"yesterday.txt", QDateTime(QDate(2020, 6, 16), QTime(10, 0), Qt::UTC)},
        {"monday.txt", QDateTime(QDate(2020, 6, 15), QTime(10, 0), Qt::UTC)},
        {"sunday.txt", QDateTime(QDate(2020, 6, 14), QTime(10, 0), Qt::UTC)},
        {"last week.txt", QDateTime(QDate(2020, 6, 9), QTime(10, 0), Qt::UTC)},
        {"this month.txt", QDateTime(QDate(2020, 6, 2), QTime(10, 0), Qt::UTC)},
        {"last month.txt", QDateTime(QDate(2020, 5, 20), QTime(10, 0), Qt::UTC)},
        {"this year.txt", QDateTime(QDate(2020, 2, 1), QTime(10, 0), Qt::UTC)},
        {"last year.txt", QDateTime(QDate(2019, 7, 1), QTime(10, 0), Qt::UTC)},
        {"old.txt", QDateTime(QDate(2017, 3, 1), QTime(10, 0), Qt::UTC)},
    };
    for (const auto& file : files) {
        QFile written(write(QStringLiteral("dated/") + QLatin1String(file.name)));
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(file.modified, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());

    const QString textFiles = QStringLiteral(R"(kMDItemFSName == "*.txt" && )");
    const struct
    {
        const char* query;
        QStringList expected;
    } cases[] = {
        {R"(kMDItemContentModificationDate >= $time.today)", {"today.txt"}},
        {R"(kMDItemContentModificationDate >= $time.yesterday && )"
         R"(kMDItemContentModificationDate < $time.today)",
         {"yesterday.txt"}},
        {R"(kMDItemFSContentChangeDate >= $time.this_week)",
         {"today.txt", "yesterday.txt", "monday.txt"}},
        {R"(InRange(kMDItemFSContentChangeDate, $time.this_week(-1), $time.this_week))",
         {"sunday.txt", "last week.txt"}},
        {R"(kMDItemContentModificationDate >= $time.this_month && )"
         R"(kMDItemContentModificationDate < $time.this_week(-1))",
         {"this month.txt"}},
        {R"(InRange(kMDItemContentModificationDate, $time.this_month(-1), $time.this_month))",
         {"last month.txt"}},
        {R"(kMDItemContentModificationDate >= $time.this_year && )"
         R"(kMDItemContentModificationDate < $time.this_month(-1))",
         {"this year.txt"}},
        {R"(InRange(kMDItemContentModificationDate, $time.this_year(-1), $time.this_year))",
         {"last year.txt"}},
        {R"(kMDItemContentModificationDate < $time.this_year(-2))", {"old.txt"}},
    };
    for (const auto& c : cases) {
        const QString query = textFiles + QString::fromUtf8(c.query);
        QStringList expected;
        for (const QString& name : c.expected)
            expected << at(QStringLiteral("dated/") + name);
        bool fromIndex = false;
        EXPECT_EQ(viaIndex(query, {m_root}, &fromIndex), expected) << c.query;
        EXPECT_TRUE(fromIndex) << c.query;
        EXPECT_EQ(viaScan(query, {m_root}), expected) << c.query;
    }

    Clock::setOverride({});
    QLocale::setDefault(QLocale::system());
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

TEST_F(MetadataIndexTest, ManyCandidatesKeepTheScansBestHits)
{
    // Enough candidates to be judged on several threads, more hits than the cap keeps.
    for (int i = 0; i < 600; ++i)
        write(QStringLiteral("many/%1/f%2.txt").arg(i % 7).arg((i * 7919) % 600), "x",
              (i * 7919) % 600);
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
    for (const char* text : {R"(kMDItemFSName == "f*")", R"(kMDItemFSName == "*1*.txt"c)"}) {
        bool fromIndex = false;
        const QStringList newest = viaIndex(QString::fromUtf8(text), {m_root}, &fromIndex, 5);
        EXPECT_TRUE(fromIndex);
        EXPECT_EQ(newest, viaScan(QString::fromUtf8(text), {m_root}, 5)) << text;
        EXPECT_EQ(newest.size(), 5);
    }
}

TEST_F(MetadataIndexTest, TheWholeComputerMeansTheIndexedRoots)
{
    writeFixture();
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
    bool fromIndex = false;
    EXPECT_EQ(viaIndex(R"(kMDItemDisplayName == "*report*"cd)", {QStringLiteral("/")}, &fromIndex),
              QStringList{at("Docs/abc report.txt")});
    EXPECT_TRUE(fromIndex);
}

// A computer in miniature: the home folder beside top-level folders of other kinds, each a
// root as a scan of "/" enters them. A search of the whole computer finds what lies outside
// the home folder, from the index as by a scan, and never what hides in a hidden folder.
TEST_F(MetadataIndexTest, TheWholeComputerFromTheIndexIsWhatAScanFinds)
{
    const QStringList tops{QStringLiteral("home"), QStringLiteral("srv"), QStringLiteral("opt"),
                           QStringLiteral("data"), QStringLiteral("media")};
    writeFixture(QStringLiteral("home/user/"), 0);
    writeFixture(QStringLiteral("srv/share/"), 20);
    const QStringList outside{
        write(QStringLiteral("opt/tool/bin/findme-tool"), "binary", 40),
        write(QStringLiteral("data/archive/2019/findme notes.md"), "quarterly archive", 41),
        write(QStringLiteral("media/usb/photos/findme.jpg"), "jpg", 42),
        write(QStringLiteral("srv/www/findme.html"), "<p>findme</p>", 43),
    };
    write(QStringLiteral("opt/.snapshots/findme old.txt"), "hidden", 44);
    QStringList roots;
    for (const QString& top : tops)
        roots << at(top);
    qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(roots.join(u':')));
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());

    const QStringList wholeComputer{QStringLiteral("/")};
    for (const char* text : kOracleQueries) {
        const QString query = QString::fromUtf8(text);
        bool fromIndex = false;
        EXPECT_EQ(viaIndex(query, wholeComputer, &fromIndex), viaScan(query, roots)) << text;
        EXPECT_TRUE(fromIndex) << text;
        // Capped, across the roots, the same best hits.
        EXPECT_EQ(viaIndex(query, wholeComputer, nullptr, 3), viaScan(query, roots, 3)) << text;
        // One folder outside the home, and two at once.
        EXPECT_EQ(viaIndex(query, {at("srv")}), viaScan(query, {at("srv")})) << text;
        EXPECT_EQ(viaIndex(query, {at("home/user/Docs"), at("srv/share/Docs")}),
                  viaScan(query, {at("home/user/Docs"), at("srv/share/Docs")}))
            << text;
    }
    const QString findme = QStringLiteral("( kMDItemDisplayName == \"*findme*\"cd ) && "
                                          "(kMDItemSupportFileType != MDSystemFile)");
    QStringList newestFirst(outside.rbegin(), outside.rend());
    EXPECT_EQ(viaIndex(findme, wholeComputer), newestFirst);
}

// Items of the operating system's trees are system files: a query that excludes them finds
// none, from the index of the whole computer, and one that does not is answered by a scan,
// which finds them as system files.
TEST_F(MetadataIndexTest, SystemFilesAreFoundOnlyByQueriesThatDoNotExcludeThem)
{
    if (!QFileInfo(QStringLiteral("/etc/hostname")).isFile())
        GTEST_SKIP() << "this system has no /etc/hostname";
    // The default roots, the whole computer; an empty index that says it is ready stands in
    // for a build of it.
    qunsetenv("VANTREE_INDEX_ROOTS");
    QDir().mkpath(mdindex::indexFolder());
    {
        mdindex::IndexDatabase database;
        ASSERT_TRUE(
            database.open(mdindex::databasePath(), mdindex::IndexDatabase::Mode::ReadWrite));
        ASSERT_TRUE(mdindex::writeIndexState(
            database, mdindex::IndexState{true, mdindex::wholeComputerRoots(), 0, {}}));
    }
    const QString name = QStringLiteral(R"(kMDItemFSName == "hostname")");
    bool fromIndex = false;
    EXPECT_EQ(viaIndex(name + QStringLiteral(" && (kMDItemSupportFileType != MDSystemFile)"),
                       {QStringLiteral("/")}, &fromIndex),
              QStringList());
    EXPECT_TRUE(fromIndex);
    fromIndex = true;
    EXPECT_EQ(viaIndex(name + QStringLiteral(R"( && kMDItemSupportFileType == MDSystemFile)"),
                       {QStringLiteral("/etc")}, &fromIndex),
              QStringList{QStringLiteral("/etc/hostname")});
    EXPECT_FALSE(fromIndex);
}

TEST_F(MetadataIndexTest, ScopesTheIndexCannotAnswerAreScanned)
{
    write(QStringLiteral("inside.txt"));
    const QString outside = m_home.writeFile(QStringLiteral("elsewhere/outside.txt"), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(m_home.file(QStringLiteral("elsewhere"))).constData(),
                        QFile::encodeName(at(QStringLiteral("link"))).constData()),
              0);
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());

    bool fromIndex = true;
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "outside*")", {m_home.file(QStringLiteral("elsewhere"))},
                       &fromIndex),
              QStringList{outside});
    EXPECT_FALSE(fromIndex);
    // A scope through a link inside the roots: the index holds only the link itself.
    fromIndex = true;
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "outside*")", {at("link")}, &fromIndex),
              QStringList{at("link/outside.txt")});
    EXPECT_FALSE(fromIndex);
    // Hidden folders are left out of the index, but a scan of one lists its entries.
    write(QStringLiteral(".hidden/inside hidden.txt"));
    fromIndex = true;
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "inside*")", {at(".hidden")}, &fromIndex),
              QStringList{at(".hidden/inside hidden.txt")});
    EXPECT_FALSE(fromIndex);
    // Turned off, or while the first build runs, the scan answers.
    qputenv("VANTREE_INDEX", "off");
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "inside*")", {m_root}, &fromIndex),
              QStringList{at("inside.txt")});
    EXPECT_FALSE(fromIndex);
    qunsetenv("VANTREE_INDEX");
    {
        mdindex::IndexDatabase database;
        ASSERT_TRUE(
            database.open(mdindex::databasePath(), mdindex::IndexDatabase::Mode::ReadWrite));
        ASSERT_TRUE(
            mdindex::writeIndexState(database, mdindex::IndexState{false, {m_root}, 0, {}}));
    }
    write(QStringLiteral("new while building.txt"));
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "new*")", {m_root}, &fromIndex),
              QStringList{at("new while building.txt")});
    EXPECT_FALSE(fromIndex);
}

TEST_F(MetadataIndexTest, RescanFollowsCreationRenamingChangesAndDeletion)
{
    write(QStringLiteral("a/keep.txt"), "steady");
    write(QStringLiteral("a/old name.txt"), "first words");
    write(QStringLiteral("b/gone.txt"), "soon gone");
    write(QStringLiteral("b/sub/deeper.txt"), "soon gone");
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());

    write(QStringLiteral("a/created.txt"), "fresh");
    ASSERT_TRUE(QFile::rename(at("a/old name.txt"), at("a/new name.txt")));
    // Same folder, same name: only the file's size and date tell of the change.
    write(QStringLiteral("a/keep.txt"), "steady zebra", 3);
    ASSERT_TRUE(QDir(at("b")).removeRecursively());
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());

    const struct
    {
        const char* query;
        QStringList expected;
    } cases[] = {
        {R"(kMDItemFSName == "created*")", {at("a/created.txt")}},
        {R"(kMDItemFSName == "*name*")", {at("a/new name.txt")}},
        {R"(kMDItemTextContent == "zebra"cdw)", {at("a/keep.txt")}},
        {R"(kMDItemTextContent == "soon*"cdw)", {}},
        {R"(kMDItemContentTypeTree == "public.folder")", {at("a")}},
    };
    for (const auto& testCase : cases) {
        bool fromIndex = false;
        EXPECT_EQ(viaIndex(QString::fromUtf8(testCase.query), {m_root}, &fromIndex),
                  testCase.expected)
            << testCase.query;
        EXPECT_TRUE(fromIndex) << testCase.query;
    }
}

// Paths are made from the folders' rows, which queries remember from one to the next: a
// folder removed and another made in its place (whose row takes the old one's number) gives
// its items' own paths, as does a renamed one.
TEST_F(MetadataIndexTest, FoldersReplacedOrRenamedGiveTheirItemsNewPaths)
{
    write(QStringLiteral("gone/inner.txt"));
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
    const QString query = QStringLiteral(R"(kMDItemFSName == "inner*")");
    EXPECT_EQ(viaIndex(query, {m_root}), QStringList{at("gone/inner.txt")});

    ASSERT_TRUE(QDir(at("gone")).removeRecursively());
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
    write(QStringLiteral("new/inner.txt"));
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
    bool fromIndex = false;
    EXPECT_EQ(viaIndex(query, {m_root}, &fromIndex), QStringList{at("new/inner.txt")});
    EXPECT_TRUE(fromIndex);

    ASSERT_TRUE(QFile::rename(at("new"), at("shifted")));
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
    EXPECT_EQ(viaIndex(query, {m_root}), QStringList{at("shifted/inner.txt")});
    EXPECT_EQ(viaIndex(query, {at("shifted")}), QStringList{at("shifted/inner.txt")});
}

TEST_F(MetadataIndexTest, ChangeNotificationsReachTheIndex)
{
    write(QStringLiteral("watched/first.txt"));
    mdindex::MetadataIndex::start();
    // Polls, within bounds, until the index answers the query as expected.
    auto eventually = [&](const char* query, const QStringList& expected) {
        QElapsedTimer timer;
        timer.start();
        QStringList hits;
        bool fromIndex = false;
        while (timer.elapsed() < 10000) {
            hits = viaIndex(QString::fromUtf8(query), {m_root}, &fromIndex);
            if (fromIndex && hits == expected)
                return true;
            QThread::msleep(50);
        }
        ADD_FAILURE() << query << ": " << hits.join(u',').toStdString() << " from index "
                      << fromIndex;
        return false;
    };
    ASSERT_TRUE(eventually(R"(kMDItemFSName == "first*")", {at("watched/first.txt")}));
    write(QStringLiteral("watched/new/second.txt"), "notified words");
    EXPECT_TRUE(
        eventually(R"(kMDItemTextContent == "notified"cdw)", {at("watched/new/second.txt")}));
    ASSERT_TRUE(QFile::rename(at("watched/first.txt"), at("watched/renamed.txt")));
    EXPECT_TRUE(eventually(R"(kMDItemFSName == "renamed*")", {at("watched/renamed.txt")}));
    ASSERT_TRUE(QFile::remove(at("watched/new/second.txt")));
    EXPECT_TRUE(eventually(R"(kMDItemFSName == "second*")", {}));
}

TEST_F(MetadataIndexTest, DamagedOrMissingDatabaseIsRebuilt)
{
    write(QStringLiteral("survivor.txt"));
    QDir().mkpath(mdindex::indexFolder());
    const struct
    {
        const char* name;
        QByteArray contents;
    } damages[] = {
        {"garbage", QByteArray(8192, 'g')},
        {"truncated header", QByteArray("SQLite format 3\0", 16)},
        {"empty", QByteArray()},
    };
    for (const auto& damage : damages) {
        mdindex::IndexDatabase::removeFiles(mdindex::databasePath());
        if (!damage.contents.isNull()) {
            QFile file(mdindex::databasePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damage.contents);
        }
        bool fromIndex = true;
        // Before the rebuild the scan answers; afterwards the index does.
        EXPECT_EQ(viaIndex(R"(kMDItemFSName == "survivor*")", {m_root}, &fromIndex),
                  QStringList{at("survivor.txt")})
            << damage.name;
        EXPECT_FALSE(fromIndex) << damage.name;
        ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow()) << damage.name;
        EXPECT_EQ(viaIndex(R"(kMDItemFSName == "survivor*")", {m_root}, &fromIndex),
                  QStringList{at("survivor.txt")})
            << damage.name;
        EXPECT_TRUE(fromIndex) << damage.name;
    }
    // An index of an older format (its items by whole path), that says it is ready: a
    // cache of no use now, never read, and built anew.
    {
        mdindex::IndexDatabase::removeFiles(mdindex::databasePath());
        mdindex::IndexDatabase database;
        ASSERT_TRUE(
            database.open(mdindex::databasePath(), mdindex::IndexDatabase::Mode::ReadWrite));
        ASSERT_TRUE(database.execute(
            "DROP TABLE items; CREATE TABLE items(id INTEGER PRIMARY KEY, parent INTEGER, "
            "path BLOB UNIQUE, kind INTEGER); UPDATE meta SET value = '3' WHERE key = 'schema'"));
        ASSERT_TRUE(mdindex::writeIndexState(database, mdindex::IndexState{true, {m_root}, 1, {}}));
    }
    {
        bool fromIndex = true;
        EXPECT_EQ(viaIndex(R"(kMDItemFSName == "survivor*")", {m_root}, &fromIndex),
                  QStringList{at("survivor.txt")});
        EXPECT_FALSE(fromIndex);
        ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
        EXPECT_EQ(viaIndex(R"(kMDItemFSName == "survivor*")", {m_root}, &fromIndex),
                  QStringList{at("survivor.txt")});
        EXPECT_TRUE(fromIndex);
    }
    // Nothing there at all.
    mdindex::IndexDatabase::removeFiles(mdindex::databasePath());
    bool fromIndex = true;
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "survivor*")", {m_root}, &fromIndex),
              QStringList{at("survivor.txt")});
    EXPECT_FALSE(fromIndex);
}

TEST_F(MetadataIndexTest, OtherRootsStartAFreshIndex)
{
    write(QStringLiteral("one/file-one.txt"));
    write(QStringLiteral("two/file-two.txt"));
    qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(at("one")));
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
    qputenv("VANTREE_INDEX_ROOTS", QFile::encodeName(at("two")));
    ASSERT_TRUE(mdindex::MetadataIndex::synchronizeNow());
    bool fromIndex = false;
    EXPECT_EQ(viaIndex(R"(kMDItemFSName == "file*")", {QStringLiteral("/")}, &fromIndex),
              QStringList{at("two/file-two.txt")});
    EXPECT_TRUE(fromIndex);
}

} // namespace
