#include "service/vt_Searcher.h"
#include "tests/search/CloudHome.h"
#include "tests/support/QtPrinters.h"

#include <QJsonObject>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

struct UploadCase
{
    const char* relative; // below the home folder; a leading "/" makes it absolute instead
    bool folder;          // made as a folder (else as a file), unless missing
    bool missing;
    bool upOk;
};

class UploadRulesTest : public ::testing::TestWithParam<UploadCase>
{
};

TEST_P(UploadRulesTest, DecidesWhatMayBeOfferedForUpload)
{
    const UploadCase& c = GetParam();
    TempHome home;
    // The place rules count components as for a home folder of the form /Users/name.
    if (home.path().count(QLatin1Char('/')) != 2)
        GTEST_SKIP() << "the temporary folder is not two levels deep";
    const QString relative = QString::fromUtf8(c.relative);
    const QString path = relative.startsWith(QLatin1Char('/')) ? relative : home.file(relative);
    if (!c.missing && !relative.startsWith(QLatin1Char('/'))) {
        if (c.folder)
            home.makeFolder(relative);
        else
            home.writeFile(relative, "x");
    }
    EXPECT_EQ(vt_Searcher::okToUpload(path), c.upOk) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Polishing, UploadRulesTest,
    ::testing::Values(UploadCase{"Desktop/a.txt", false, false, true},
                      UploadCase{"Desktop", true, false, false},
                      UploadCase{"Pictures", true, false, false},
                      UploadCase{"Music", false, true, true},
                      UploadCase{"Projects/Desktop", true, false, true},
                      UploadCase{"notes/Library", false, false, false},
                      UploadCase{"work/System", true, false, false},
                      UploadCase{"old/Pictures/iPhoto Library", true, false, false},
                      UploadCase{"Music/iTunes/iTunes Media", true, false, false},
                      UploadCase{"Pictures/iPhoto Library/a.jpg", false, false, true},
                      UploadCase{"/a/b", false, true, false},
                      UploadCase{"/srv/share/Desktop", false, true, true}));

TEST(UploadRules, TheHomeFolderItselfIsNeverOffered)
{
    TempHome home;
    EXPECT_FALSE(vt_Searcher::okToUpload(home.path()));
}

ItemRecords recordsAt(const QStringList& paths)
{
    ItemRecords records;
    for (const QString& path : paths)
        records.append(vt_Searcher::fileInfoDict(path));
    return records;
}

TEST(Polishing, FlagsFollowThePrefixRules)
{
    CloudHome home;
    const QString inDropbox = home.writeFile(QStringLiteral("Dropbox/a.txt"), "x");
    const QString inRoot =
        home.writeFile(QStringLiteral("Dropbox/Apps/vantree/uploads/b.txt"), "x");
    const QString besideDropbox = home.writeFile(QStringLiteral("Dropbox2/c.txt"), "x");
    const QString outside = home.writeFile(QStringLiteral("work/d.txt"), "x");

    ItemRecords records = recordsAt({inDropbox, inRoot, besideDropbox, outside});
    ItemRecord computer;
    computer.dir = true;
    records.append(computer);
    vt_Searcher::polishResults(records, home.storageRoot());

    const auto flags = [](const ItemRecord& r) {
        return std::make_tuple(r.inDb, r.inUploads, r.upOk, r.matchingPath);
    };
    EXPECT_EQ(flags(records[0]), std::make_tuple(true, false, false, QString()));
    EXPECT_EQ(flags(records[1]), std::make_tuple(true, true, false, QString()));
    EXPECT_EQ(flags(records[2]), std::make_tuple(true, false, false, QString()));
    EXPECT_EQ(flags(records[3]), std::make_tuple(false, false, true, QString()));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].extraInfo, QString());
        EXPECT_EQ(records[i].previewWidth, 768);
        EXPECT_EQ(records[i].previewHeight, 1024);
    }
    EXPECT_EQ(records[4].toJson(), computer.toJson());
}

TEST(Polishing, PointsToAnIdenticalCopyInTheUploadsFolder)
{
    CloudHome home;
    const QString original = home.writeFile(QStringLiteral("work/report.pdf"), "the report");
    const QString copy = home.writeFile(
        QStringLiteral("Dropbox/Apps/vantree/uploads/2012/5/report.pdf"), "the report");
    const QString namesake = home.writeFile(QStringLiteral("work/other/report.pdf"), "the rep0rt");

    vt_Searcher::refreshMatchedFilesCache(true);
    QThreadPool::globalInstance()->waitForDone();
    ItemRecords records = recordsAt({original, namesake});
    vt_Searcher::polishResults(records, home.storageRoot());
    EXPECT_EQ(records[0].matchingPath, copy);
    EXPECT_EQ(records[1].matchingPath, QString());
}

} // namespace
