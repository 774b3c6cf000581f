#include "platform/keychain/ls_Keychain.h"
#include "service/vt_Searcher.h"
#include "storage/vt_FileUtils.h"
#include "storage/vt_SimpleUtils.h"
#include "tests/search/CloudHome.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QStringList pathsOf(const ItemRecords& records)
{
    QStringList paths;
    for (const ItemRecord& record : records)
        paths.append(record.path);
    return paths;
}

QStringList displaysOf(const ItemRecords& records)
{
    QStringList names;
    for (const ItemRecord& record : records)
        names.append(record.display);
    names.sort();
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

void writeImage(const QString& path)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(path);
}

TEST(FolderListing, ShowsWhatTheFileManagerShows)
{
    TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("box"));
    home.writeFile(QStringLiteral("box/.dotfile"), "x");
    home.writeFile(QStringLiteral("box/.hidden"), "secret.txt\nprivate\n");
    home.writeFile(QStringLiteral("box/secret.txt"), "x");
    home.makeFolder(QStringLiteral("box/private"));
    home.writeFile(QStringLiteral("box/visible.txt"), "x");
    home.makeFolder(QStringLiteral("box/Tool.app/Contents"));
    home.makeFolder(QStringLiteral("box/sub"));

    const ItemRecords listing = vt_Searcher::doFolderListing(folder);
    EXPECT_EQ(displaysOf(listing), (QStringList{"Tool.app", "sub", "visible.txt"}));
    for (const ItemRecord& record : listing) {
        EXPECT_EQ(record.path, folder + QLatin1Char('/') + record.display);
        EXPECT_EQ(record.pkg, record.display == QLatin1String("Tool.app"));
    }
    // Folder listings do not descend: the package lists its own contents when asked.
    EXPECT_EQ(displaysOf(vt_Searcher::doFolderListing(folder + QStringLiteral("/Tool.app"))),
              QStringList{"Contents"});
}

// A folder large enough that its entries' status is read on several threads: every record
// still carries its own entry's size and kind.
TEST(FolderListing, ALargeFolderGivesEachRecordItsOwnEntry)
{
    TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("large"));
    constexpr int kFiles = 20000;
    for (int i = 0; i < kFiles; ++i) {
        QFile file(folder + QStringLiteral("/%1.bin").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(i % 97, 'x'));
    }
    home.makeFolder(QStringLiteral("large/sub"));

    const ItemRecords listing = vt_Searcher::doFolderListing(folder);
    ASSERT_EQ(listing.size(), kFiles + 1);
    for (const ItemRecord& record : listing) {
        if (record.display == QLatin1String("sub")) {
            EXPECT_EQ(record.dir, true);
            continue;
        }
        EXPECT_EQ(record.dir, false) << record.display.toStdString();
        EXPECT_EQ(record.size, record.display.chopped(4).toInt() % 97)
            << record.display.toStdString();
    }
}

TEST(FolderListing, PathsThatNameNoReadableFolderListNothing)
{
    TempHome home;
    home.writeFile(QStringLiteral("docs/a.txt"), "x");
    const QString file = home.writeFile(QStringLiteral("plain.txt"), "x");
    for (const QString& path : {QStringLiteral("~/docs"), QStringLiteral("docs"),
                                home.file(QStringLiteral("missing")), file}) {
        EXPECT_TRUE(vt_Searcher::doFolderListing(path).isEmpty()) << path.toStdString();
        EXPECT_TRUE(vt_Searcher::getSubFolders(path).isEmpty()) << path.toStdString();
    }
    EXPECT_TRUE(vt_Searcher::doFolderListing(QString()).isEmpty());
}

TEST(SubFolders, LeavesOutSealedPackagesFilesAndHiddenFolders)
{
    TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("box"));
    home.makeFolder(QStringLiteral("box/Tool.app"));
    home.makeFolder(QStringLiteral("box/Photos.aplibrary"));
    home.makeFolder(QStringLiteral("box/plain"));
    home.makeFolder(QStringLiteral("box/.cache"));
    home.writeFile(QStringLiteral("box/file.txt"), "x");

    EXPECT_EQ(sorted(vt_Searcher::getSubFolders(folder)),
              (QStringList{folder + "/Photos.aplibrary", folder + "/plain"}));
    EXPECT_TRUE(vt_Searcher::getSubFolders(QString()).contains(QStringLiteral("/usr")));
}

TEST(ICloudListing, CutsAppFolderNamesAfterTheLastTilde)
{
    TempHome home;
    home.makeFolder(QStringLiteral("Library/Mobile Documents/com~apple~TextEdit"));
    home.makeFolder(QStringLiteral("Library/Mobile Documents/Plain"));
    home.writeFile(QStringLiteral("Library/Mobile Documents/com~apple~TextEdit/a~b.txt"), "x");
    const QString iCloud = vt_FileUtils::iCloudPath();
    ASSERT_EQ(iCloud, home.file(QStringLiteral("Library/Mobile Documents")));

    EXPECT_EQ(displaysOf(vt_Searcher::doListing(iCloud)), (QStringList{"Plain", "TextEdit"}));
    EXPECT_EQ(displaysOf(vt_Searcher::doListing(iCloud + QStringLiteral("/com~apple~TextEdit"))),
              QStringList{"a~b.txt"});
}

TEST(IPhotoListing, OpensOnMastersAndGathersImagesTwoLevelsBelow)
{
    TempHome home;
    home.makeFolder(QStringLiteral("Pictures/iPhoto Library/Masters/2012/05/12/deeper"));
    const QString library = home.file(QStringLiteral("Pictures/iPhoto Library"));
    const QString month = library + QStringLiteral("/Masters/2012/05");
    writeImage(month + QStringLiteral("/12/day.png"));
    writeImage(month + QStringLiteral("/12/deeper/deep.png"));
    home.writeFile(QStringLiteral("Pictures/iPhoto Library/Masters/2012/05/12/notes.txt"), "x");
    ASSERT_EQ(vt_FileUtils::iPhotoPath(), library);

    EXPECT_EQ(displaysOf(vt_Searcher::doListing(library)), QStringList{"2012"});
    EXPECT_EQ(displaysOf(vt_Searcher::doListing(library + QStringLiteral("/Masters"))),
              QStringList{"2012"});
    EXPECT_EQ(displaysOf(vt_Searcher::doListing(library + QStringLiteral("/Masters/2012"))),
              QStringList{"05"});
    EXPECT_EQ(displaysOf(vt_Searcher::doListing(month)), (QStringList{"day.png", "deep.png"}));
    EXPECT_EQ(displaysOf(vt_Searcher::doListing(month + QStringLiteral("/12"))),
              (QStringList{"day.png", "deeper", "notes.txt"}));

    // A copy of the library's tree under another prefix still lists as the library does.
    const QString backup = home.file(QStringLiteral("backup")) + month;
    writeImage(home.makeFolder(QStringLiteral("backup") + month + QStringLiteral("/12")) +
               QStringLiteral("/copy.png"));
    EXPECT_EQ(displaysOf(vt_Searcher::doListing(backup)), QStringList{"copy.png"});
}

TEST(Roots, FixedOrderWithMissingFoldersLeftOut)
{
    CloudHome home;
    home.makeFolder(QStringLiteral("Documents"));
    home.makeFolder(QStringLiteral("Desktop"));

    const QStringList roots = pathsOf(vt_Searcher::doListing(QString()));
    ASSERT_GE(roots.size(), 5);
    EXPECT_EQ(roots.mid(0, 4), (QStringList{home.path(), home.file(QStringLiteral("Documents")),
                                            home.file(QStringLiteral("Desktop")), home.dropbox()}));
    EXPECT_TRUE(roots.mid(4).contains(QStringLiteral("/")));
    EXPECT_FALSE(roots.contains(QStringLiteral("/home")));
    EXPECT_FALSE(roots.contains(home.file(QStringLiteral("Downloads"))));
}

TEST(ComputerList, OneRecordThatTellsWhetherAPasswordIsSet)
{
    TempHome home;
    qputenv("VANTREE_SECRET_STORE", "file");
    const QString account = vt_FileUtils::keyForComputerPassword();

    ItemRecords list = vt_Searcher::doComputerList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(
        list[0].toJson(),
        (QJsonObject{{"path", ""}, {"display", vt_SimpleUtils::computerName()}, {"dir", true}}));

    ASSERT_TRUE(ls_Keychain::setString(QStringLiteral("hunter2"), account));
    list = vt_Searcher::doComputerList();
    EXPECT_EQ(list[0].toJson().value(QLatin1String("pword_required")), QJsonValue(true));

    ASSERT_TRUE(ls_Keychain::setString(QString(), account));
    EXPECT_FALSE(vt_Searcher::doComputerList()[0].pwordRequired);
    qunsetenv("VANTREE_SECRET_STORE");
}

} // namespace
