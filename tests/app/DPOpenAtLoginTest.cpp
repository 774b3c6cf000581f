// The login item on XDG autostart entries: which entries count as starting this
// executable, and adding and removing them.
#include "app/DPOpenAtLogin.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kApp = QStringLiteral("/opt/vantree/bin/vantree");

struct EntryCase
{
    const char* name;
    const char* contents;
    bool counts;  // starts this executable at login
    bool removed; // names this executable, enabled or not
};

void PrintTo(const EntryCase& entry, std::ostream* out)
{
    *out << entry.name;
}

class LoginEntryTest : public ::testing::TestWithParam<EntryCase>
{
protected:
    TempHome home;
    QString folder = home.makeFolder(QStringLiteral("autostart"));
};

TEST_P(LoginEntryTest, EntryCountsWhenItStartsAPathInsideTheExecutablesPath)
{
    home.writeFile(QStringLiteral("autostart/entry.desktop"), GetParam().contents);
    EXPECT_EQ(DPOpenAtLogin::loginItemExistsWithLoginItemReference(folder, kApp),
              GetParam().counts);
    DPOpenAtLogin::disableLoginItemWithLoginItemsReference(folder, kApp);
    EXPECT_EQ(QFile::exists(folder + QStringLiteral("/entry.desktop")), !GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LoginEntryTest,
    ::testing::Values(
        EntryCase{"Exact", "[Desktop Entry]\nExec=/opt/vantree/bin/vantree\n", true, true},
        EntryCase{"WithArguments", "[Desktop Entry]\nExec=/opt/vantree/bin/vantree %U --x\n", true,
                  true},
        EntryCase{"Quoted", "[Desktop Entry]\nExec=\"/opt/vantree/bin/vantree\" --x\n", true, true},
        EntryCase{"LongerNameStillBeginsWithThePath",
                  "[Desktop Entry]\nExec=/opt/vantree/bin/vantree-helper\n", true, true},
        EntryCase{"OtherProgram", "[Desktop Entry]\nExec=/usr/bin/vantree\n", false, false},
        EntryCase{"ParentFolderOnly", "[Desktop Entry]\nExec=/opt/vantree/bin\n", false, false},
        EntryCase{"Hidden", "[Desktop Entry]\nExec=/opt/vantree/bin/vantree\nHidden=true\n", false,
                  true},
        EntryCase{"DisabledByTheDesktop",
                  "[Desktop Entry]\nExec=/opt/vantree/bin/vantree\n"
                  "X-GNOME-Autostart-enabled=false\n",
                  false, true},
        EntryCase{"ExecOfAnotherGroup",
                  "[Desktop Entry]\nExec=/usr/bin/true\n"
                  "[Desktop Action x]\nExec=/opt/vantree/bin/vantree\n",
                  false, false},
        EntryCase{"NoExec", "[Desktop Entry]\nName=Nothing\n", false, false},
        EntryCase{"NotAnEntry", "\x01\x02garbage", false, false}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST(LoginItemTest, AddedEntryIsFoundAgainForAwkwardPaths)
{
    for (const QString& path :
         {QStringLiteral("/opt/My Apps/vantree"), QStringLiteral("/opt/100%/vantree"),
          QStringLiteral("/opt/a$b\"c`d\\e/vantree")}) {
        SCOPED_TRACE(path.toStdString());
        TempHome home;
        const QString folder = home.file(QStringLiteral("autostart"));
        ASSERT_TRUE(DPOpenAtLogin::enableLoginItemWithLoginItemsReference(folder, path));
        EXPECT_TRUE(DPOpenAtLogin::loginItemExistsWithLoginItemReference(folder, path));
        // The entry does not start an executable whose path merely extends its program.
        EXPECT_FALSE(
            DPOpenAtLogin::loginItemExistsWithLoginItemReference(folder, path + QLatin1Char('x')));
    }
}

TEST(LoginItemTest, AddingKeepsAForeignEntryOfTheSameName)
{
    TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("autostart"));
    const QByteArray foreign = "[Desktop Entry]\nExec=/usr/bin/something-else\n";
    home.writeFile(QStringLiteral("autostart/vantree.desktop"), foreign);

    ASSERT_TRUE(DPOpenAtLogin::enableLoginItemWithLoginItemsReference(folder, kApp));
    EXPECT_TRUE(DPOpenAtLogin::loginItemExistsWithLoginItemReference(folder, kApp));
    QFile kept(folder + QStringLiteral("/vantree.desktop"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), foreign);

    // Adding again rewrites our own entry instead of making another.
    ASSERT_TRUE(DPOpenAtLogin::enableLoginItemWithLoginItemsReference(folder, kApp));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST(LoginItemTest, ToggleAddsAnEnabledEntryForThisExecutableAndRemovesEveryMatch)
{
    TempHome home;
    ASSERT_FALSE(DPOpenAtLogin::openAtLoginEnabled());
    DPOpenAtLogin::toggleLoginItem();
    ASSERT_TRUE(DPOpenAtLogin::openAtLoginEnabled());
    const QString folder = DPOpenAtLogin::autostartFolder();
    EXPECT_EQ(folder, home.file(QStringLiteral(".config/autostart")));
    QFile entry(folder + QStringLiteral("/vantree.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("X-GNOME-Autostart-enabled=true\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));

    QFile::copy(entry.fileName(), folder + QStringLiteral("/second.desktop"));
    DPOpenAtLogin::toggleLoginItem();
    EXPECT_FALSE(DPOpenAtLogin::openAtLoginEnabled());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

struct InstallCase
{
    const char* name;
    const char* cache; // where a CMakeCache.txt lies, relative to the home; null: none
    bool buildFolder;
};

void PrintTo(const InstallCase& install, std::ostream* out)
{
    *out << install.name;
}

class BuildFolderTest : public ::testing::TestWithParam<InstallCase>
{
};

TEST_P(BuildFolderTest, AnExecutableBesideOrJustBelowACMakeCacheIsABuildFolders)
{
    TempHome home;
    home.writeFile(QStringLiteral("build/app/vantree"), "");
    if (GetParam().cache)
        home.writeFile(QLatin1String(GetParam().cache), "CMAKE_HOME_DIRECTORY:INTERNAL=/src\n");
    EXPECT_EQ(
        DPOpenAtLogin::isBuildFolderExecutable(home.file(QStringLiteral("build/app/vantree"))),
        GetParam().buildFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Places, BuildFolderTest,
    ::testing::Values(InstallCase{"Installed", nullptr, false},
                      InstallCase{"CacheBeside", "build/app/CMakeCache.txt", true},
                      InstallCase{"CacheOneLevelAbove", "build/CMakeCache.txt", true},
                      InstallCase{"CacheTwoLevelsAboveIsNotOurs", "CMakeCache.txt", false}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

} // namespace
