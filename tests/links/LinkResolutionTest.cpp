// Resolving zep URLs: the link request of a URL, the scores of real candidates, the
// exact-name search and the reveal of the best hit.
#include "links/LinkRequestKeys.h"
#include "links/zep_Schema.h"
#include "tests/links/LinkFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QThreadPool>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace keys = zeplink::keys;
using linktest::noise;
using linktest::zepUrlOf;

namespace {

qint64 scoreOf(const QString& path, const QVariantMap& request)
{
    return zep_Schema::fileInfoDict(QUrl::fromLocalFile(path), request)
        .value(keys::score)
        .toLongLong();
}

// The paths of the records that lie in the folder, in record order.
QStringList pathsInside(const QList<QVariantMap>& records, const QString& folder)
{
    QStringList paths;
    for (const QVariantMap& record : records) {
        const QString path = record.value(keys::path).toString();
        if (path.startsWith(folder + QLatin1Char('/')))
            paths << path.mid(folder.size() + 1);
    }
    return paths;
}

} // namespace

TEST(LinkRequest, ComponentsAreTakenByPositionFromTheDecodedPath)
{
    const struct
    {
        QString url;
        QVariantMap request;
    } cases[] = {
        {QStringLiteral("zep://p/12345/0a1b2c3d/me/Documents/Work/report.pdf"),
         {{keys::dir, false},
          {keys::size, 12345},
          {keys::crc32, "0a1b2c3d"},
          {keys::fileName, "report.pdf"},
          {keys::parent, "Work"},
          {keys::grandParent, "Documents"},
          {keys::greatGrandParent, "me"}}},
        {QStringLiteral("zep://f/3/FOLDER/me/Documents/Work/Photos"),
         {{keys::dir, true},
          {keys::numFiles, 3},
          {keys::fileName, "Photos"},
          {keys::parent, "Work"},
          {keys::grandParent, "Documents"},
          {keys::greatGrandParent, "me"}}},
        // Only a lower-case "f" host makes a folder link.
        {QStringLiteral("zep://F/3/FOLDER/me/Documents/Work/Photos"),
         {{keys::dir, false},
          {keys::size, 3},
          {keys::crc32, "FOLDER"},
          {keys::fileName, "Photos"},
          {keys::parent, "Work"},
          {keys::grandParent, "Documents"},
          {keys::greatGrandParent, "me"}}},
        // Five components: the farthest ancestor is the number.
        {QStringLiteral("zep://p/7/abc/x/a.txt"),
         {{keys::dir, false},
          {keys::size, 7},
          {keys::crc32, "abc"},
          {keys::fileName, "a.txt"},
          {keys::parent, "x"},
          {keys::grandParent, "abc"},
          {keys::greatGrandParent, "7"}}},
        // The root as an ancestor, and names decoded after splitting.
        {QStringLiteral("zep://p/7/abc///Users/me/My%20File%23%2F%3F.txt"),
         {{keys::dir, false},
          {keys::size, 7},
          {keys::crc32, "abc"},
          {keys::fileName, "My File#/?.txt"},
          {keys::parent, "me"},
          {keys::grandParent, "Users"},
          {keys::greatGrandParent, "/"}}},
        {QStringLiteral("zep://p/7/abc///a.txt"),
         {{keys::dir, false},
          {keys::size, 7},
          {keys::crc32, "abc"},
          {keys::fileName, "a.txt"},
          {keys::parent, "/"},
          {keys::grandParent, "abc"},
          {keys::greatGrandParent, "7"}}},
        // An empty checksum keeps its place.
        {QStringLiteral("zep://p/7//me/Documents/Work/a.txt"),
         {{keys::dir, false},
          {keys::size, 7},
          {keys::crc32, ""},
          {keys::fileName, "a.txt"},
          {keys::parent, "Work"},
          {keys::grandParent, "Documents"},
          {keys::greatGrandParent, "me"}}},
        {QStringLiteral("zep://p/7////a.txt"),
         {{keys::dir, false},
          {keys::size, 7},
          {keys::crc32, ""},
          {keys::fileName, "a.txt"},
          {keys::parent, "/"},
          {keys::grandParent, ""},
          {keys::greatGrandParent, "7"}}},
        // A number that is not one reads as its leading digits, or 0.
        {QStringLiteral("zep://p/12abc/x/me/a.txt"),
         {{keys::dir, false},
          {keys::size, 12},
          {keys::crc32, "x"},
          {keys::fileName, "a.txt"},
          {keys::parent, "me"},
          {keys::grandParent, "x"},
          {keys::greatGrandParent, "12abc"}}},
        // Four components or fewer: no request at all.
        {QStringLiteral("zep://p/1/2/a.txt"), {}},
        {QStringLiteral("zep://p/1"), {}},
        {QStringLiteral("zep://p"), {}},
        {QStringLiteral("zep:"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zep_Schema::parseZepUrl(c.url), c.request) << c.url.toStdString();
}

TEST(LinkRequest, FolderLinkLogsItsThirdComponent)
{
    LogCapture log;
    zep_Schema::parseZepUrl(QStringLiteral("zep://f/3/FOLDER/me/Documents/Work/Photos"));
    zep_Schema::parseZepUrl(QStringLiteral("zep://f/3/other/me/Documents/Work/Photos"));
    EXPECT_EQ(log.count(QStringLiteral("FOLDER is FOLDER")), 1);
    EXPECT_EQ(log.count(QStringLiteral("FOLDER is other")), 1);
}

TEST(LinkRequest, LinkOfARealItemReadsBackAsItsDescription)
{
    TempHome home;
    const QString path = home.writeFile(QStringLiteral("Work/Plans/Q3 #2.txt"), "twelve bytes");
    const QVariantMap request = zep_Schema::parseZepUrl(zepUrlOf(path));
    EXPECT_EQ(request.value(keys::size).toLongLong(), 12);
    EXPECT_EQ(request.value(keys::fileName).toString(), QStringLiteral("Q3 #2.txt"));
    EXPECT_EQ(request.value(keys::parent).toString(), QStringLiteral("Plans"));
    EXPECT_EQ(request.value(keys::grandParent).toString(), QStringLiteral("Work"));
    EXPECT_EQ(request.value(keys::greatGrandParent).toString(), QDir(home.path()).dirName());
    EXPECT_EQ(scoreOf(path, request), 12800);
}

// Candidates for the link of Users/me/Documents/Work/report.pdf, each in a tree of its own.
class LinkScoring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QByteArray contents = noise(4000, 1);
        original = home.writeFile(QStringLiteral("Users/me/Documents/Work/report.pdf"), contents);
        home.writeFile(QStringLiteral("Volumes/Backup/Work/report.pdf"), contents);
        home.writeFile(QStringLiteral("Edited/me/Documents/Work/report.pdf"), noise(3000, 2));
        home.writeFile(QStringLiteral("SameSize/me/Documents/Work/report.pdf"), noise(4000, 3));
        home.makeFolder(QStringLiteral("Folder/me/Documents/Work/report.pdf"));
        home.writeFile(QStringLiteral("Elsewhere/report.pdf"), noise(100, 4));
        request = zep_Schema::parseZepUrl(zepUrlOf(original));
    }

    TempHome home;
    QString original;
    QVariantMap request;
};

TEST_F(LinkScoring, NameSizeChecksumAndAncestorsAddUp)
{
    ASSERT_EQ(request.value(keys::greatGrandParent).toString(), QStringLiteral("me"));
    const struct
    {
        QString relative;
        qint64 score;
    } cases[] = {
        {QStringLiteral("Users/me/Documents/Work/report.pdf"), 12800},
        {QStringLiteral("Volumes/Backup/Work/report.pdf"), 12600},
        {QStringLiteral("Edited/me/Documents/Work/report.pdf"), 10300},
        {QStringLiteral("SameSize/me/Documents/Work/report.pdf"), 10800},
        {QStringLiteral("Folder/me/Documents/Work/report.pdf"), 10000},
        {QStringLiteral("Elsewhere/report.pdf"), 10000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scoreOf(home.file(c.relative), request), c.score) << c.relative.toStdString();
}

TEST_F(LinkScoring, SearchRanksTheCandidatesByScore)
{
    const QStringList ranked = pathsInside(zep_Schema::searchForRequest(request), home.path());
    ASSERT_EQ(ranked.size(), 6);
    EXPECT_EQ(ranked.mid(0, 4),
              (QStringList{"Users/me/Documents/Work/report.pdf", "Volumes/Backup/Work/report.pdf",
                           "SameSize/me/Documents/Work/report.pdf",
                           "Edited/me/Documents/Work/report.pdf"}));
    // The two with 10,000 points each, in either order.
    EXPECT_TRUE(ranked.mid(4).contains("Folder/me/Documents/Work/report.pdf"));
    EXPECT_TRUE(ranked.mid(4).contains("Elsewhere/report.pdf"));
}

TEST_F(LinkScoring, FindRevealsTheBestHitOnTheMainThread)
{
    LogCapture log;
    QStringList revealed;
    QFuture<void> done = zep_Schema::findURL(zepUrlOf(original), [&](const QStringList& paths) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        revealed += paths;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 20000));
    EXPECT_EQ(revealed, QStringList{original});
    EXPECT_EQ(log.count(QStringLiteral("best match ") + original), 1);
}

TEST_F(LinkScoring, TheBackgroundSearchEndsWhileTheMainThreadHandlesNoEvents)
{
    // As when the application ends: the main thread waits for the shared pool's threads
    // without handling events. The search must not wait for the main thread meanwhile.
    QStringList revealed;
    QFuture<void> done = zep_Schema::findURL(zepUrlOf(original),
                                             [&](const QStringList& paths) { revealed += paths; });
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    EXPECT_TRUE(revealed.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 20000));
    EXPECT_EQ(revealed, QStringList{original});
}

TEST(LinkFolderScoring, EntryCountDecidesAndAnUpperCaseHostIsAFileLink)
{
    TempHome home;
    for (const char* name : {"a", "b", "c"})
        home.writeFile(QStringLiteral("Three/me/Documents/Work/Photos/") + name, "x");
    for (const char* name : {"a", "b", "c", ".d"})
        home.writeFile(QStringLiteral("Four/me/Documents/Work/Photos/") + name, "x");
    home.writeFile(QStringLiteral("Plain/me/Documents/Work/Photos"), "abc");
    const QString three = home.file(QStringLiteral("Three/me/Documents/Work/Photos"));
    const QString four = home.file(QStringLiteral("Four/me/Documents/Work/Photos"));
    const QString plain = home.file(QStringLiteral("Plain/me/Documents/Work/Photos"));

    const QVariantMap folderLink =
        zep_Schema::parseZepUrl(QStringLiteral("zep://f/3/FOLDER/me/Documents/Work/Photos"));
    EXPECT_EQ(scoreOf(three, folderLink), 11300);
    EXPECT_EQ(scoreOf(four, folderLink), 10300);
    EXPECT_EQ(scoreOf(plain, folderLink), 10000);

    const QVariantMap upperCase =
        zep_Schema::parseZepUrl(QStringLiteral("zep://F/3/FOLDER/me/Documents/Work/Photos"));
    EXPECT_EQ(scoreOf(three, upperCase), 10000);
    // Same size (3), checksum "FOLDER" never matches: 500 for the size.
    EXPECT_EQ(scoreOf(plain, upperCase), 10800);
}

TEST(LinkSearch, NameWithQuotesBackslashesAndWildcardsMatchesOnlyItself)
{
    const struct
    {
        QString name;
        QStringList decoys;
    } cases[] = {
        {QStringLiteral("a\"b*.txt"),
         {"a\"bX.txt", "a\"b.txt", "a\"bcd.txt", "A\"B*.txt", "a\"b*.txt.bak", "xa\"b*.txt"}},
        {QStringLiteral("back\\slash.txt"), {"backslash.txt", "back\\\\slash.txt"}},
        {QStringLiteral("*"), {"star", "a*", "**"}},
    };
    for (const auto& c : cases) {
        TempHome home;
        const QString target = home.writeFile(QStringLiteral("deep/folder/") + c.name, "1");
        for (const QString& decoy : c.decoys)
            home.writeFile(QStringLiteral("deep/") + decoy, "1");
        const QVariantMap request = zep_Schema::parseZepUrl(zepUrlOf(target));
        EXPECT_EQ(pathsInside(zep_Schema::searchForRequest(request), home.path()),
                  QStringList{QStringLiteral("deep/folder/") + c.name})
            << c.name.toStdString();
    }
}

TEST(LinkSearch, NoSearchWithoutEnoughComponentsAndNothingShownWithoutHits)
{
    TempHome home;
    home.writeFile(QStringLiteral("a.txt"), "1");
    EXPECT_TRUE(
        zep_Schema::searchForRequest(zep_Schema::parseZepUrl("zep://p/1/2/a.txt")).isEmpty());
    EXPECT_TRUE(zep_Schema::searchForRequest({{keys::fileName, ""}}).isEmpty());

    LogCapture log;
    bool revealed = false;
    QFuture<void> done = zep_Schema::findURL(QStringLiteral("zep://p/1/2/a.txt"),
                                             [&](const QStringList&) { revealed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 20000));
    EXPECT_FALSE(revealed);
    EXPECT_EQ(log.count(QStringLiteral("tell user nothing found")), 1);
}

TEST(LinkSearch, QueryTextEscapesTheName)
{
    EXPECT_EQ(zep_Schema::currentQueryString(QStringLiteral("a\"b*\\c"), true),
              QStringLiteral("kMDItemFSName == \"a\\\"b\\*\\\\c\""));
    EXPECT_EQ(zep_Schema::currentQueryString(QStringLiteral("x"), false),
              QStringLiteral("kMDItemFSName == \"x\"cd"));
    EXPECT_EQ(zep_Schema::addFileNameSearch(QStringLiteral("a == 1 || b == 2"), "x", true),
              QStringLiteral("(a == 1 || b == 2) && kMDItemFSName == \"x\""));
}
