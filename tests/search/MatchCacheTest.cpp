#include "search/vt_FileCompareCache.h"
#include "service/vt_Searcher.h"
#include "tests/search/CloudHome.h"
#include "tests/support/QtPrinters.h"
#include "utils/Clock.h"

#include <QDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

void waitForBuilds()
{
    QThreadPool::globalInstance()->waitForDone();
}

// An uploads folder and a folder of search results beside it.
class MatchCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uploads = home.makeFolder(QStringLiteral("uploads"));
        home.writeFile(QStringLiteral("uploads/2012/5/same.txt"), "hello");
        home.writeFile(QStringLiteral("uploads/other.txt"), "abcde");
        home.writeFile(QStringLiteral("uploads/size.txt"), "12");
        home.writeFile(QStringLiteral("uploads/album/a.txt"), "1");
        home.writeFile(QStringLiteral("uploads/album2/a.txt"), "1");
        home.writeFile(QStringLiteral("uploads/album3/a.txt"), "1");
        home.writeFile(QStringLiteral("uploads/.hidden/secret.txt"), "s");

        home.writeFile(QStringLiteral("local/same.txt"), "hello");
        home.writeFile(QStringLiteral("local/other.txt"), "vwxyz");
        home.writeFile(QStringLiteral("local/size.txt"), "123");
        home.writeFile(QStringLiteral("local/album/a.txt"), "1");
        home.writeFile(QStringLiteral("local/album2/a.txt"), "2");
        home.writeFile(QStringLiteral("local/album3/a.txt"), "1");
        home.writeFile(QStringLiteral("local/album3/b.txt"), "1");
        home.writeFile(QStringLiteral("local/secret.txt"), "s");
    }
    void TearDown() override { waitForBuilds(); }

    QString local(const char* name) const
    {
        return home.file(QStringLiteral("local/") + QLatin1String(name));
    }

    TempHome home;
    QString uploads;
    vt_FileCompareCache cache;
};

TEST_F(MatchCacheTest, MatchesOnlyIdenticalCopies)
{
    EXPECT_EQ(cache.matchingPath(local("same.txt")), std::nullopt) << "before the first build";
    cache.setCachedFolders({uploads});
    waitForBuilds();

    const std::pair<const char*, const char*> cases[] = {
        {"same.txt", "uploads/2012/5/same.txt"}, // same bytes in a dated sub-folder
        {"other.txt", nullptr},                  // same name and size, other bytes
        {"size.txt", nullptr},                   // same name, other size
        {"album", "uploads/album"},              // folders with equal entries
        {"album2", nullptr},                     // an entry with other bytes
        {"album3", nullptr},                     // an extra entry
        {"secret.txt", "uploads/.hidden/secret.txt"},
        {"missing.txt", nullptr},
    };
    for (const auto& [name, match] : cases) {
        const std::optional<QString> expected =
            match ? std::optional(home.file(QLatin1String(match))) : std::nullopt;
        EXPECT_EQ(cache.matchingPath(local(name)), expected) << name;
    }
}

TEST_F(MatchCacheTest, KeysJoinNameWithSizeOrFolderMark)
{
    EXPECT_EQ(vt_FileCompareCache::keyFromURL(local("other.txt")),
              QStringLiteral("other.txt__+_5"));
    EXPECT_EQ(vt_FileCompareCache::keyFromURL(local("album")), QStringLiteral("album__+_folder"));
    EXPECT_EQ(vt_FileCompareCache::keyFromURL(local("gone.txt")), QStringLiteral("gone.txt__+_0"));
    EXPECT_EQ(vt_FileCompareCache::keyFromURL(QString()), std::nullopt);

    vt_FileCompareCache::Index index;
    vt_FileCompareCache::addValuesFrom(uploads, index);
    EXPECT_EQ(index.value(QStringLiteral("a.txt__+_1")).size(), 3);
    EXPECT_EQ(index.value(QStringLiteral("2012__+_folder")), QStringList{uploads + "/2012"});
    EXPECT_EQ(index.value(QStringLiteral("same.txt__+_5")),
              QStringList{uploads + "/2012/5/same.txt"});
}

TEST_F(MatchCacheTest, ARenamedCopyIsFoundAfterTheNextBuild)
{
    cache.setCachedFolders({uploads});
    waitForBuilds();
    ASSERT_TRUE(QDir().rename(uploads + "/2012/5/same.txt", uploads + "/2012/5/renamed.txt"));
    home.writeFile(QStringLiteral("local/renamed.txt"), "hello");
    EXPECT_EQ(cache.matchingPath(local("renamed.txt")), std::nullopt);
    cache.buildCache();
    waitForBuilds();
    EXPECT_EQ(cache.matchingPath(local("renamed.txt")), uploads + "/2012/5/renamed.txt");
}

TEST_F(MatchCacheTest, ABuildForAReplacedFolderListInstallsNothing)
{
    const QString elsewhere = home.makeFolder(QStringLiteral("elsewhere"));
    home.writeFile(QStringLiteral("elsewhere/same.txt"), "hello");
    cache.setCachedFolders({uploads});
    waitForBuilds();

    // A build that started from an older list finishes after the list was replaced.
    cache.buildCacheThread({elsewhere});
    EXPECT_EQ(cache.matchingPath(local("same.txt")), uploads + "/2012/5/same.txt");

    cache.setCachedFolders({elsewhere});
    waitForBuilds();
    EXPECT_EQ(cache.matchingPath(local("same.txt")), elsewhere + "/same.txt");
    EXPECT_EQ(cache.folders(), QStringList{elsewhere});
}

TEST(MatchCacheRefresh, RunsAtMostOnceAMinuteUnlessForced)
{
    CloudHome home;
    vt_FileCompareCache* const cache = vt_Searcher::getCompareCache(home.storageRoot());
    EXPECT_EQ(vt_Searcher::getCompareCache(home.storageRoot()), cache);
    const auto addCopyAndRefresh = [&](double at, bool force, const char* name) {
        home.writeFile(QStringLiteral("Dropbox/Apps/vantree/uploads/") + QLatin1String(name),
                       "probe");
        home.writeFile(QStringLiteral("work/") + QLatin1String(name), "probe");
        Clock::setOverride([at] { return at; });
        vt_Searcher::refreshMatchedFilesCache(force);
        waitForBuilds();
        return cache->matchingPath(home.file(QStringLiteral("work/") + QLatin1String(name)))
            .has_value();
    };

    const double start = 2'000'000'000;
    EXPECT_TRUE(addCopyAndRefresh(start, true, "first.txt"));
    EXPECT_EQ(cache->folders(), QStringList{home.uploads()});
    EXPECT_FALSE(addCopyAndRefresh(start + 60, false, "second.txt"));
    EXPECT_FALSE(addCopyAndRefresh(start - 60, false, "third.txt"));
    EXPECT_TRUE(addCopyAndRefresh(start + 30, true, "forced.txt"));
    EXPECT_TRUE(addCopyAndRefresh(start + 91, false, "later.txt"));
    EXPECT_TRUE(addCopyAndRefresh(start + 10, false, "earlier.txt"));
    Clock::setOverride({});
}

} // namespace
