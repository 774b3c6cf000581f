#include "service/vt_Searcher.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The keys a record carries and the values of the flags; "-" marks an absent key.
struct RecordCase
{
    const char* relative; // below the home folder
    const char* dir;
    bool hasSize;
    bool pkg;
};

class ItemRecordTest : public ::testing::TestWithParam<RecordCase>
{
protected:
    static void SetUpTestSuite()
    {
        home = new TempHome;
        home->makeFolder(QStringLiteral("plain"));
        home->writeFile(QStringLiteral("notes.txt"), "12345");
        home->makeFolder(QStringLiteral("Tool.app/Contents"));
        home->makeFolder(QStringLiteral("Photos.aplibrary"));
        home->makeFolder(QStringLiteral("Pictures/iPhoto Library.photolibrary/Masters"));
    }
    static void TearDownTestSuite() { delete home; }

    static TempHome* home;
};

TempHome* ItemRecordTest::home = nullptr;

TEST_P(ItemRecordTest, CarriesTheKeysOfItsKind)
{
    const RecordCase& c = GetParam();
    const QString path = home->file(QString::fromUtf8(c.relative));
    const QJsonObject record = vt_Searcher::fileInfoDict(path).toJson();

    EXPECT_EQ(record.value(QLatin1String("path")).toString(), path);
    EXPECT_EQ(record.value(QLatin1String("display")).toString(), path.section(u'/', -1));
    if (QLatin1String(c.dir) == QLatin1String("-"))
        EXPECT_FALSE(record.contains(QLatin1String("dir")));
    else
        EXPECT_EQ(record.value(QLatin1String("dir")).toBool(), QLatin1String(c.dir) == "true");
    EXPECT_EQ(record.contains(QLatin1String("size")), c.hasSize);
    EXPECT_EQ(record.value(QLatin1String("pkg")), QJsonValue(c.pkg));
    EXPECT_TRUE(record.value(QLatin1String("mod_date")).isDouble());
}

INSTANTIATE_TEST_SUITE_P(Records, ItemRecordTest,
                         ::testing::Values(RecordCase{"plain", "true", false, false},
                                           RecordCase{"notes.txt", "false", true, false},
                                           RecordCase{"Tool.app", "true", false, true},
                                           RecordCase{"Photos.aplibrary", "true", false, false},
                                           RecordCase{"Pictures/iPhoto Library.photolibrary",
                                                      "true", false, false},
                                           RecordCase{"vanished.txt", "-", false, false}));

TEST(ItemRecords, FileValues)
{
    TempHome home;
    const QString path = home.writeFile(QStringLiteral("notes.txt"), "12345");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1'600'000'000'250);
    ASSERT_TRUE(file.setFileTime(moment, QFileDevice::FileModificationTime));
    file.close();

    const ItemRecord record = vt_Searcher::fileInfoDict(path);
    EXPECT_EQ(record.size, 5);
    EXPECT_DOUBLE_EQ(record.modDate.value_or(-1), 1'600'000'000.25);

    const ItemRecord vanished = vt_Searcher::fileInfoDict(home.file(QStringLiteral("gone")));
    EXPECT_EQ(vanished.modDate, 0.0);
}

TEST(ItemRecords, MailMessagesShowTheirSubject)
{
    TempHome home;
    const QByteArray message = "From: a@example.org\r\nSubject: Quarterly figures\r\n\r\nBody\r\n";
    const QString eml = home.writeFile(QStringLiteral("m1.eml"), message);
    const QString emlx = home.writeFile(QStringLiteral("m2.emlx"),
                                        QByteArray::number(message.size()) + "\n" + message);
    EXPECT_EQ(vt_Searcher::displayNameAtPath(eml), QStringLiteral("Quarterly figures"));
    EXPECT_EQ(vt_Searcher::displayNameAtPath(emlx), QStringLiteral("Quarterly figures"));
    // Without a subject the file name stands in.
    const QString bare = home.writeFile(QStringLiteral("m3.eml"), "From: a@example.org\r\n\r\n");
    EXPECT_EQ(vt_Searcher::displayNameAtPath(bare), QStringLiteral("m3.eml"));
}

TEST(ItemRecords, JsonOfTheComputerRecordAndPolishedKeys)
{
    ItemRecord computer;
    computer.dir = true;
    computer.display = QStringLiteral("Desk");
    computer.pwordRequired = true;
    EXPECT_EQ(
        computer.toJson(),
        (QJsonObject{{"path", ""}, {"display", "Desk"}, {"dir", true}, {"pword_required", true}}));

    ItemRecord file;
    file.path = QStringLiteral("/a/b.txt");
    file.display = QStringLiteral("b.txt");
    file.size = 3;
    file.modDate = 2.5;
    file.pkg = false;
    file.upOk = true;
    file.extraInfo = QString();
    file.previewWidth = 768;
    file.previewHeight = 1024;
    EXPECT_EQ(file.toJson(), (QJsonObject{{"path", "/a/b.txt"},
                                          {"display", "b.txt"},
                                          {"size", 3},
                                          {"mod_date", 2.5},
                                          {"pkg", false},
                                          {"up_ok", true},
                                          {"extra_info", ""},
                                          {"preview_width", 768},
                                          {"preview_height", 1024}}));
}

} // namespace
