#include "utils/OutsideFiles.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using outside_files::ReadOutcome;
using outside_files::readRegularFile;

constexpr qint64 kCap = 64;

// Makes the entry "f" below the home folder; answers its path.
using MakeEntry = std::function<QString(const TempHome&)>;

QString writeBytes(const TempHome& home, qint64 size)
{
    return home.writeFile(QStringLiteral("f"), QByteArray(qsizetype(size), 'x'));
}

QString symlinkTo(const TempHome& home, const char* target)
{
    const QString path = home.file(QStringLiteral("f"));
    EXPECT_EQ(::symlink(target, QFile::encodeName(path).constData()), 0);
    return path;
}

struct ReadCase
{
    const char* name;
    MakeEntry make;
    ReadOutcome outcome;
    qint64 bytesRead; // when read
    bool logged;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadRegularFileTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadRegularFileTest, ReadsOnlyRegularFilesUpToTheCap)
{
    const ReadCase& c = GetParam();
    TempHome home;
    const QString path = c.make(home);
    LogCapture log;
    const outside_files::ReadResult result = readRegularFile(path, kCap);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.bytes.size(), c.outcome == ReadOutcome::Read ? c.bytesRead : 0);
    if (c.logged)
        EXPECT_EQ(log.messages(),
                  QStringList{path + QStringLiteral(" is larger than 64 bytes: not read")});
    else
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    OutsideFiles, ReadRegularFileTest,
    ::testing::Values(
        ReadCase{"Regular", [](const TempHome& h) { return writeBytes(h, 10); }, ReadOutcome::Read,
                 10, false},
        ReadCase{"Empty", [](const TempHome& h) { return writeBytes(h, 0); }, ReadOutcome::Read, 0,
                 false},
        ReadCase{"ExactlyTheCap", [](const TempHome& h) { return writeBytes(h, kCap); },
                 ReadOutcome::Read, kCap, false},
        ReadCase{"OneByteOverTheCap", [](const TempHome& h) { return writeBytes(h, kCap + 1); },
                 ReadOutcome::TooLarge, 0, true},
        ReadCase{"SparseGigabyte",
                 [](const TempHome& h) {
                     const QString path = writeBytes(h, 0);
                     EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), 1LL << 30), 0);
                     return path;
                 },
                 ReadOutcome::TooLarge, 0, true},
        ReadCase{"LinkToARegularFile",
                 [](const TempHome& h) {
                     const QString target = h.writeFile(QStringLiteral("target"), "{}");
                     return symlinkTo(h, QFile::encodeName(target).constData());
                 },
                 ReadOutcome::Read, 2, false},
        ReadCase{"Fifo",
                 [](const TempHome& h) {
                     const QString path = h.file(QStringLiteral("f"));
                     EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                     return path;
                 },
                 ReadOutcome::NotRegular, 0, false},
        ReadCase{"LinkToDevZero", [](const TempHome& h) { return symlinkTo(h, "/dev/zero"); },
                 ReadOutcome::NotRegular, 0, false},
        ReadCase{"LinkToDevUrandom", [](const TempHome& h) { return symlinkTo(h, "/dev/urandom"); },
                 ReadOutcome::NotRegular, 0, false},
        ReadCase{"Directory", [](const TempHome& h) { return h.makeFolder(QStringLiteral("f")); },
                 ReadOutcome::NotRegular, 0, false},
        ReadCase{"Missing", [](const TempHome& h) { return h.file(QStringLiteral("f")); },
                 ReadOutcome::Unavailable, 0, false},
        ReadCase{"DanglingLink", [](const TempHome& h) { return symlinkTo(h, "absent"); },
                 ReadOutcome::Unavailable, 0, false},
        ReadCase{"Unreadable",
                 [](const TempHome& h) {
                     const QString path = writeBytes(h, 10);
                     ::chmod(QFile::encodeName(path).constData(), 0);
                     return path;
                 },
                 // Root reads a file whatever its mode.
                 ::geteuid() == 0 ? ReadOutcome::Read : ReadOutcome::Unavailable, 10, false}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(OutsideFiles, AFileThatStaysTooLargeIsLoggedOnceUntilItIsReadable)
{
    TempHome home;
    const QString path = writeBytes(home, kCap + 1);
    LogCapture log;
    const QString line = path + QStringLiteral(" is larger than 64 bytes: not read");

    readRegularFile(path, kCap);
    readRegularFile(path, kCap);
    EXPECT_EQ(log.count(line), 1) << "a file read on every tick must not fill the log";

    writeBytes(home, 1);
    EXPECT_EQ(readRegularFile(path, kCap).outcome, ReadOutcome::Read);
    writeBytes(home, kCap + 1);
    readRegularFile(path, kCap);
    EXPECT_EQ(log.count(line), 2) << "too large again after being read: logged again";
}

} // namespace
