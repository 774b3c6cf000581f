#include "platform/settings/UserDefaults.h"
#include "storage/vt_FileUtils.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StorageFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace storage_fixtures;

namespace {

const QString kLastBestPath = QStringLiteral("lastBestPath");

// Relative paths below the home folder made absolute; "" stays "".
QStringList inHome(const TempHome& home, const QStringList& relative)
{
    QStringList absolute;
    for (const QString& path : relative)
        absolute.append(path.isEmpty() ? QString() : home.file(path));
    return absolute;
}

struct FolderListCase
{
    const char* name;
    std::function<void(const TempHome&)> setUp;
    QStringList expected; // relative to the home folder
};

void PrintTo(const FolderListCase& c, std::ostream* out)
{
    *out << c.name;
}

class DropboxFolderList : public ::testing::TestWithParam<FolderListCase>
{
};

TEST_P(DropboxFolderList, FollowsTheClientFilesInOrder)
{
    TempHome home;
    GetParam().setUp(home);
    EXPECT_EQ(vt_FileUtils::dropBoxFolderGETAll(), inHome(home, GetParam().expected));
}

// A symbolic link below the home folder to the target.
void linkInHome(const TempHome& home, const QString& relative, const QByteArray& target)
{
    const QString path = home.file(relative);
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
}

// A home folder with a default Dropbox folder, a team folder, and names that must not count
// as Dropbox folders.
void makeHomeFolders(const TempHome& home)
{
    home.makeFolder("Dropbox");
    home.makeFolder("Dropbox (Team)");
    home.makeFolder("Dropboxes");
    home.makeFolder("dropbox (lower)");
    home.writeFile("Dropbox notes", "a plain file");
    home.makeFolder("Box");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DropboxFolderList,
    ::testing::Values(
        FolderListCase{"AccountFileWithTwoPathsWinsOverTheHostFile",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           writeAccountFile(h,
                                            {{"business", QJsonObject{{"path", h.file("Work DB")}}},
                                             {"personal", QJsonObject{{"path", h.file("Mine")}}},
                                             {"version", 3}});
                           writeHostFile(h, h.file("Box"));
                       },
                       {"Work DB", "Mine"}},
        FolderListCase{"AccountFileWithoutPathFallsBackToTheHostFile",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           writeAccountFile(h, {{"personal", QJsonObject{{"host", 42}}},
                                                {"other", QJsonObject{{"path", 7}}}});
                           writeHostFile(h, h.file("Box"));
                       },
                       {"Box", "Dropbox (Team)"}},
        FolderListCase{"HostFileNamingATeamFolderListsItOnce",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           writeHostFile(h, h.file("Dropbox (Team)"));
                       },
                       {"Dropbox (Team)"}},
        FolderListCase{"HostFileWithCarriageReturns",
                       [](const TempHome& h) {
                           h.makeFolder("Box");
                           writeHostFile(h, h.file("Box"), "\r\n");
                       },
                       {"Box"}},
        FolderListCase{"HostFileWithOneLineGivesDefaultFolderWithoutScan",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           h.writeFile(".dropbox/host.db", h.file("Box").toUtf8().toBase64());
                       },
                       {"Dropbox"}},
        FolderListCase{"UndecodableHostFileGivesDefaultFolder",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           h.writeFile(".dropbox/host.db", "a3f1c2\n!!not base64!!\n");
                       },
                       {"Dropbox"}},
        FolderListCase{"HostFileNamingAMissingFolderGivesDefaultFolder",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           writeHostFile(h, h.file("Gone"));
                       },
                       {"Dropbox"}},
        FolderListCase{"NoClientFilesAndNoDefaultFolder",
                       [](const TempHome& h) { h.makeFolder("Dropbox (Team)"); },
                       {}},
        FolderListCase{"AccountFileThatIsADeviceFallsBackToTheHostFile",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           linkInHome(h, ".dropbox/info.json", "/dev/zero");
                           writeHostFile(h, h.file("Box"));
                       },
                       {"Box", "Dropbox (Team)"}},
        FolderListCase{"AccountFileThatIsAFifoFallsBackToTheDefaultFolder",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           h.makeFolder(".dropbox");
                           ::mkfifo(QFile::encodeName(h.file(".dropbox/info.json")).constData(),
                                    0600);
                       },
                       {"Dropbox"}},
        FolderListCase{"HostFileThatIsADeviceGivesTheDefaultFolder",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           linkInHome(h, ".dropbox/host.db", "/dev/urandom");
                       },
                       {"Dropbox"}},
        FolderListCase{
            "SystemFoldersAreNoDropboxFolders",
            [](const TempHome& h) {
                h.makeFolder("proc");
                linkInHome(h, "Root link", "/");
                QJsonObject accounts;
                const char* const paths[] = {"/",          "//",       "/proc",
                                             "/proc/self", "/sys",     "/sys/kernel",
                                             "/dev",       "/dev/shm", "/tmp/../dev"};
                int index = 0;
                for (const char* path : paths)
                    accounts.insert(QString::number(index++), QJsonObject{{"path", path}});
                accounts.insert("a", QJsonObject{{"path", h.file("Root link")}});
                accounts.insert("b", QJsonObject{{"path", h.file("proc")}});
                writeAccountFile(h, accounts);
            },
            {"proc"}},
        FolderListCase{"HostFileNamingTheRootGivesTheDefaultFolder",
                       [](const TempHome& h) {
                           makeHomeFolders(h);
                           writeHostFile(h, "/");
                       },
                       {"Dropbox"}},
        FolderListCase{"AccountFileOfFortyFoldersGivesTheFirstSixteen",
                       [](const TempHome& h) {
                           QJsonObject accounts;
                           for (int index = 0; index < 40; ++index) {
                               const QString name =
                                   QStringLiteral("F%1").arg(index, 2, 10, QChar(u'0'));
                               accounts.insert(name, QJsonObject{{"path", h.file(name)}});
                           }
                           writeAccountFile(h, accounts);
                       },
                       {"F00", "F01", "F02", "F03", "F04", "F05", "F06", "F07", "F08", "F09", "F10",
                        "F11", "F12", "F13", "F14", "F15"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FolderOfPathCase
{
    const char* name;
    bool withDefaultFolder;
    const char* path; // relative to the home folder
    const char* expected;
};

void PrintTo(const FolderOfPathCase& c, std::ostream* out)
{
    *out << c.name;
}

TEST(DropboxFolderList, RefusalsAndTheCutAreLoggedOnceWhileTheyHold)
{
    TempHome home;
    linkInHome(home, "Root link", "/");
    QJsonObject accounts{{"0", QJsonObject{{"path", home.file("Root link")}}}};
    for (int index = 1; index <= 17; ++index)
        accounts.insert(QStringLiteral("F%1").arg(index, 2, 10, QChar(u'0')),
                        QJsonObject{{"path", home.file("F")}});
    writeAccountFile(home, accounts);
    LogCapture log;
    const QString refusal = QStringLiteral("Not a Dropbox folder: ") + home.file("Root link");
    const QString cut = QStringLiteral("~/.dropbox/info.json names more than 16 Dropbox folders: "
                                       "only the first 16 are used");

    EXPECT_EQ(vt_FileUtils::dropBoxFolderGETAll().size(), 16);
    EXPECT_EQ(vt_FileUtils::dropBoxFolderGETAll().size(), 16);
    EXPECT_EQ(log.messages(), (QStringList{refusal, cut}));

    accounts.remove("F17");
    writeAccountFile(home, accounts);
    EXPECT_EQ(vt_FileUtils::dropBoxFolderGETAll().size(), 16);
    accounts.insert("F17", QJsonObject{{"path", home.file("F")}});
    writeAccountFile(home, accounts);
    EXPECT_EQ(vt_FileUtils::dropBoxFolderGETAll().size(), 16);
    EXPECT_EQ(log.count(cut), 2) << "cut again after a listing within the limit";
}

class DropboxFolderOfPath : public ::testing::TestWithParam<FolderOfPathCase>
{
};

TEST_P(DropboxFolderOfPath, IsThePlainPrefixMatchElseTheDefaultFolder)
{
    TempHome home;
    const FolderOfPathCase& c = GetParam();
    home.makeFolder("Dropbox (Team)");
    if (c.withDefaultFolder) {
        home.makeFolder("Dropbox");
        writeHostFile(home, home.file("Dropbox"));
    } else {
        writeAccountFile(home, {{"personal", QJsonObject{{"path", home.file("Dropbox (Team)")}}}});
    }
    const QString expected = *c.expected ? home.file(c.expected) : QString();
    EXPECT_EQ(vt_FileUtils::dropBoxFolderGET(home.file(c.path)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DropboxFolderOfPath,
    ::testing::Values(
        FolderOfPathCase{"InsideTheDefaultFolder", true, "Dropbox/a/b.txt", "Dropbox"},
        FolderOfPathCase{"TeamFolderMatchesTheDefaultFolderFirst", true, "Dropbox (Team)/x",
                         "Dropbox"},
        FolderOfPathCase{"DriveRootFallsBackToTheDefaultFolder", true, "GDrive/Apps/vantree",
                         "Dropbox"},
        FolderOfPathCase{"TeamFolderAlone", false, "Dropbox (Team)/x", "Dropbox (Team)"},
        FolderOfPathCase{"DriveRootWithoutDefaultFolder", false, "GDrive/Apps/vantree", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class StorageRoots : public ::testing::Test
{
protected:
    // ~/Dropbox as the only Dropbox folder.
    QString dropbox() const { return home.makeFolder("Dropbox"); }
    bool cached() const { return UserDefaults::contains(kLastBestPath); }

    TempHome home;
};

TEST_F(StorageRoots, MarkerAtTheStandardPlaceWinsOverTheCache)
{
    const QString folder = dropbox();
    writeMarker(folder + "/Apps/vantree", 50000);
    UserDefaults::setValue(kLastBestPath, home.makeFolder("elsewhere/vantree"));
    EXPECT_EQ(vt_FileUtils::dropBoxFolderVanTree(folder), folder + "/Apps/vantree");
}

TEST_F(StorageRoots, SearchPrefersTheFirstFreshMarkerThenTheNewestThenTheLastSeen)
{
    struct Candidate
    {
        const char* folder; // below ~/Dropbox
        double markerAge;   // negative: no marker
    };
    struct Case
    {
        const char* name;
        std::vector<Candidate> candidates;
        const char* expected;
        bool cachedAfterwards;
    };
    const Case cases[] = {
        {"standard folder without marker", {{"Apps/vantree", -1}}, "Apps/vantree", false},
        {"newest stale marker among case variants",
         {{"a/VanTree", 20000}, {"b/VANTREE", 10000}, {"c/vantree", 30000}, {"d/vantree", -1}},
         "b/VANTREE",
         false},
        {"first fresh marker stops the walk",
         {{"a/vantree", 20000}, {"b/Vantree", 100}, {"c/vantree", 10}},
         "b/Vantree",
         true},
    };
    for (const Case& c : cases) {
        TempHome caseHome;
        const QString folder = caseHome.makeFolder("Dropbox");
        for (const Candidate& candidate : c.candidates) {
            const QString path = caseHome.makeFolder(QStringLiteral("Dropbox/") + candidate.folder);
            if (candidate.markerAge >= 0)
                writeMarker(path, candidate.markerAge);
        }
        const QString expected = folder + "/" + c.expected;
        EXPECT_EQ(vt_FileUtils::dropBoxFolderVanTree(folder), expected) << c.name;
        EXPECT_EQ(UserDefaults::value(kLastBestPath).toString(),
                  c.cachedAfterwards ? expected : QString())
            << c.name;
    }
}

TEST_F(StorageRoots, CacheAnswersForAnyFolderUntilClearedOrGone)
{
    const QString folder = dropbox();
    writeMarker(home.makeFolder("Dropbox/b/Vantree"), 100);
    writeMarker(home.makeFolder("Dropbox/c/vantree"), 10);
    EXPECT_EQ(vt_FileUtils::findVantreeFolder(folder), folder + "/b/Vantree");

    EXPECT_EQ(vt_FileUtils::findVantreeFolder(home.makeFolder("Other")), folder + "/b/Vantree");
    QDir(folder + "/b/Vantree").removeRecursively();
    EXPECT_EQ(vt_FileUtils::findVantreeFolder(folder), folder + "/c/vantree");
    vt_FileUtils::resetVantreeFolderCache();
    EXPECT_FALSE(cached());
}

TEST_F(StorageRoots, SearchReachesDepthFiveOnlyAndFollowsNoLinks)
{
    const QString folder = dropbox();
    home.makeFolder("Dropbox/1/2/3/4/5/vantree"); // depth 6
    const QString outside = home.makeFolder("outside");
    writeMarker(home.makeFolder("outside/vantree"), 10);
    ASSERT_TRUE(QFile::link(outside, folder + "/link"));
    EXPECT_EQ(vt_FileUtils::findVantreeFolder(folder), std::nullopt);
    EXPECT_EQ(vt_FileUtils::dropBoxFolderVanTree(folder), std::nullopt);

    home.makeFolder("Dropbox/.hidden/2/3/4/vantree"); // depth 5
    EXPECT_EQ(vt_FileUtils::findVantreeFolder(folder), folder + "/.hidden/2/3/4/vantree");
}

TEST_F(StorageRoots, CachedFolderServesEveryDropboxFolderWithoutStandardMarker)
{
    const QString first = home.makeFolder("First");
    const QString second = home.makeFolder("Second");
    writeAccountFile(home,
                     {{"a", QJsonObject{{"path", first}}}, {"b", QJsonObject{{"path", second}}}});
    writeMarker(home.makeFolder("First/x/vantree"), 100);
    EXPECT_EQ(vt_FileUtils::storageFoldersDropBoxGDriveEtc(),
              (QStringList{first + "/x/vantree", first + "/x/vantree"}));
}

TEST_F(StorageRoots, ListHoldsDropboxRootsThenTheDriveRoot)
{
    EXPECT_TRUE(vt_FileUtils::storageFoldersDropBoxGDriveEtc().isEmpty());

    home.makeFolder("GDrive");
    EXPECT_EQ(vt_FileUtils::storageFoldersDropBoxGDriveEtc(),
              QStringList{home.file("GDrive/Apps/vantree")});
    EXPECT_TRUE(QFileInfo(home.file("GDrive/Apps/vantree")).isDir());

    const QString folder = dropbox();
    writeMarker(folder + "/Apps/vantree", 5);
    EXPECT_EQ(vt_FileUtils::storageFoldersDropBoxGDriveEtc(),
              (QStringList{folder + "/Apps/vantree", home.file("GDrive/Apps/vantree")}));
}

TEST_F(StorageRoots, DriveRootThatCannotBeCreatedIsStillReturned)
{
    home.writeFile("GDrive/Apps", "a file in the way");
    EXPECT_EQ(vt_FileUtils::googleDriveFolderVanTree(), home.file("GDrive/Apps/vantree"));
}

TEST(DropboxClient, RunningWhenAnExecutablePathContainsDropboxInAnyCase)
{
    TempHome home;
    const QString helper = home.file(".dropbox-dist/DropBox-Helper");
    QDir().mkpath(home.file(".dropbox-dist"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), helper));
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess client;
    client.start(helper, {QStringLiteral("30")});
    ASSERT_TRUE(client.waitForStarted());
    EXPECT_TRUE(vt_FileUtils::isDropboxRunning());
    client.kill();
    client.waitForFinished();
}

} // namespace
