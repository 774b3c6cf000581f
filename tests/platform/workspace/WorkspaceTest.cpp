#include "platform/workspace/Workspace.h"

#include "platform/workspace/RunningProcesses.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(Workspace, HiddenEntriesAreDotNamesAndNamesListedInTheHiddenFile)
{
    TempHome home;
    const QString folder = home.makeFolder("f");
    home.writeFile("f/.hidden", "secret.txt\r\nwith space\n\nÜber\n");

    EXPECT_EQ(workspace::hiddenNamesInFolder(folder),
              (QStringList{"secret.txt", "with space", QString::fromUtf8("Über")}));
    struct Case
    {
        const char* name;
        bool hidden;
    };
    const Case cases[] = {{".profile", true}, {"secret.txt", true},   {"with space", true},
                          {"Über", true},     {"visible.txt", false}, {"secret", false},
                          {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(workspace::isHiddenEntry(folder, QString::fromUtf8(c.name)), c.hidden) << c.name;

    EXPECT_TRUE(workspace::hiddenNamesInFolder(home.makeFolder("g")).isEmpty());
}

TEST(Workspace, AHiddenFileThatIsAPipeListsNothingAndDoesNotBlock)
{
    TempHome home;
    const QString folder = home.makeFolder("f");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/.hidden").constData(), 0600), 0);

    EXPECT_TRUE(workspace::hiddenNamesInFolder(folder).isEmpty());
    EXPECT_FALSE(workspace::isHiddenEntry(folder, QStringLiteral("visible.txt")));
}

TEST(Workspace, PackagesAreFoldersWithABundleExtension)
{
    TempHome home;
    home.makeFolder("Mail.app");
    home.makeFolder("Shot.PhotosLibrary");
    home.makeFolder("Disk.sparsebundle");
    home.makeFolder("plain.folder");
    home.makeFolder("app");
    home.writeFile("Fake.app", "a file");
    struct Case
    {
        const char* name;
        bool package;
    };
    const Case cases[] = {{"Mail.app", true},
                          {"Shot.PhotosLibrary", true},
                          {"Disk.sparsebundle", true},
                          {"plain.folder", false},
                          {"app", false},
                          {"Fake.app", false},
                          {"Missing.app", false}};
    for (const Case& c : cases)
        EXPECT_EQ(workspace::isPackagePath(home.file(c.name)), c.package) << c.name;
}

TEST(Workspace, StandardFoldersFollowTheUserDirsFile)
{
    TempHome home;
    home.writeFile(".config/user-dirs.dirs",
                   "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"$HOME/Netz\"\n");
    home.makeFolder("Dokumente");
    home.makeFolder("Netz");
    EXPECT_EQ(workspace::documentsFolder(), home.file("Dokumente"));
    EXPECT_EQ(workspace::downloadsFolder(), home.file("Netz"));
    EXPECT_EQ(workspace::desktopFolder(), home.file("Desktop"));
}

TEST(Workspace, RunningProcessesIncludeThisProcessAndAChildWithItsArguments)
{
    const auto executables = [] {
        QStringList paths;
        for (const workspace::RunningProcess& process : workspace::runningProcesses())
            paths << process.executable;
        return paths;
    };
    EXPECT_TRUE(executables().contains(
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()));

    TempHome home;
    const QString copy = home.file("Odd Name Helper");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess child;
    child.start(copy, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const QList<workspace::RunningProcess> processes = workspace::runningProcesses();
    const auto found = std::find_if(processes.begin(), processes.end(), [&](const auto& process) {
        return process.executable == copy;
    });
    ASSERT_NE(found, processes.end());
    EXPECT_EQ(found->arguments, (QStringList{copy, QStringLiteral("30")}));
    child.kill();
    child.waitForFinished();
}

} // namespace
