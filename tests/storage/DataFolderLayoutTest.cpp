#include "storage/vt_FileUtils.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"
#include "utils/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Sets the clock and the process's time zone (a POSIX TZ text) for one test.
class ClockAndZone
{
public:
    ClockAndZone(const QString& utcMoment, const char* zone)
    {
        m_savedZone = qgetenv("TZ");
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        ::tzset();
        const double seconds =
            double(QDateTime::fromString(utcMoment, Qt::ISODate).toMSecsSinceEpoch()) / 1000.0;
        Clock::setOverride([seconds] { return seconds; });
    }
    ~ClockAndZone()
    {
        Clock::setOverride({});
        if (m_hadZone)
            qputenv("TZ", m_savedZone);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray m_savedZone;
    bool m_hadZone = false;
};

TEST(DataFolderLayout, ComputersFolderBringsTheDataFolderAlong)
{
    TempHome home;
    const QString root = home.file("Dropbox/Apps/vantree");
    EXPECT_EQ(vt_FileUtils::getRootsPath(root), root + "/data.vtrdata/computers");
    EXPECT_TRUE(QFileInfo(root + "/data.vtrdata/computers").isDir());
    EXPECT_EQ(vt_FileUtils::getSessionsFolderPath(root), root + "/data.vtrdata/sessions");
    EXPECT_EQ(vt_FileUtils::getMarkerFilePath(root), root + "/data.vtrdata/sessions_are_here.json");
    EXPECT_FALSE(QFileInfo::exists(root + "/data.vtrdata/sessions"));
    EXPECT_EQ(vt_FileUtils::getDefaultDropBoxUploadsFolderROOT(root), root + "/uploads");
    EXPECT_TRUE(QFileInfo(root + "/uploads").isDir());
}

TEST(DataFolderLayout, EmptyRootGivesNoPathsAndCreatesNothing)
{
    TempHome home;
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(home.path());
    EXPECT_EQ(vt_FileUtils::getDataFolderPath(""), "");
    EXPECT_EQ(vt_FileUtils::getSessionsFolderPath(""), "");
    EXPECT_EQ(vt_FileUtils::getMarkerFilePath(""), "");
    EXPECT_EQ(vt_FileUtils::getRootsPath(""), "");
    EXPECT_EQ(vt_FileUtils::getDefaultDropBoxUploadsFolderROOT(""), "");
    EXPECT_EQ(vt_FileUtils::getDefaultDropBoxUploadsFolder(""), "");
    EXPECT_EQ(vt_FileUtils::getFileByDatePath(""), "");
    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QDir::setCurrent(savedCurrent);
}

TEST(DataFolderLayout, FolderThatCannotBeMadeStillYieldsItsPath)
{
    TempHome home;
    const QString root = home.writeFile("root", "a file, not a folder");
    EXPECT_EQ(vt_FileUtils::getRootsPath(root), root + "/data.vtrdata/computers");
    EXPECT_FALSE(QFileInfo::exists(root + "/data.vtrdata"));
}

TEST(DataFolderLayout, DatedUploadsFolderFollowsTheLocalCalendarMonth)
{
    struct Case
    {
        const char* utcMoment;
        const char* zone;
        const char* expected;
    };
    const Case cases[] = {
        {"2023-12-31T12:00:00Z", "UTC0", "2023/12"},
        {"2024-01-01T00:30:00Z", "UTC0", "2024/1"},
        // 23:30 UTC on 31 December is already 1 January fourteen hours east of UTC...
        {"2023-12-31T23:30:00Z", "EAST-14", "2024/1"},
        // ...and early on 1 March UTC is still February eight hours west of it.
        {"2024-03-01T05:00:00Z", "WEST8", "2024/2"},
        {"2024-11-15T12:00:00Z", "UTC0", "2024/11"},
    };
    TempHome home;
    const QString root = home.file("Dropbox/Apps/vantree");
    for (const Case& c : cases) {
        ClockAndZone moment(QString::fromLatin1(c.utcMoment), c.zone);
        const QString expected = root + "/uploads/" + c.expected;
        EXPECT_EQ(vt_FileUtils::getDefaultDropBoxUploadsFolder(root), expected) << c.utcMoment;
        EXPECT_TRUE(QFileInfo(expected).isDir()) << c.utcMoment;
        EXPECT_EQ(vt_FileUtils::getFileByDatePath("/base"), QStringLiteral("/base/") + c.expected);
    }
    // Earlier months' folders stay.
    EXPECT_TRUE(QFileInfo(root + "/uploads/2023/12").isDir());
}

} // namespace
