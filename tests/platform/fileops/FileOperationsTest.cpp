#include "platform/fileops/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A scratch folder with helpers to lay out small trees in it.
class Scratch
{
public:
    QString path(const QString& relative) const
    {
        return m_dir.path() + QLatin1Char('/') + relative;
    }

    QString write(const QString& relative, const QByteArray& contents) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return file;
    }

    QString folder(const QString& relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }

    QString link(const QString& relative, const QString& target) const
    {
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(),
                            QFile::encodeName(path(relative)).constData()),
                  0);
        return path(relative);
    }

    // Every entry of the folder, hidden ones included.
    QStringList entries(const QString& relative) const
    {
        return QDir(path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
};

QByteArray pattern(qsizetype size, char seed = 'a')
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 23);
    return bytes;
}

struct stat statOf(const QString& path)
{
    struct stat info = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

void makeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// --- Comparison -------------------------------------------------------------------------

struct CompareCase
{
    const char* name;
    // Lays out "first" and "second" in the scratch folder.
    std::function<void(const Scratch&)> layOut;
    bool equal;
};

// Names the case in test listings.
void PrintTo(const CompareCase& c, std::ostream* out)
{
    *out << c.name;
}

class ContentsEqualTest : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(ContentsEqualTest, ComparesTheTwoItems)
{
    Scratch scratch;
    GetParam().layOut(scratch);
    EXPECT_EQ(fileops::contentsEqualAtPath(scratch.path("first"), scratch.path("second")),
              GetParam().equal);
}

// Larger than one read buffer, so that a difference in the last byte lies in a later chunk.
const QByteArray kLarge = pattern(3 * 1024 * 1024 + 17);

QByteArray withLastByteChanged(QByteArray bytes)
{
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] + 1);
    return bytes;
}

void layOutTree(const Scratch& s, const QString& top, const QByteArray& deepContents)
{
    s.write(top + "/a.txt", "alpha");
    s.write(top + "/sub/deep/b.bin", deepContents);
    s.folder(top + "/empty");
    s.link(top + "/sub/link", "../a.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Items, ContentsEqualTest,
    ::testing::Values(CompareCase{"EqualLargeFiles",
                                  [](const Scratch& s) {
                                      s.write("first", kLarge);
                                      s.write("second", kLarge);
                                  },
                                  true},
                      CompareCase{"EmptyFiles",
                                  [](const Scratch& s) {
                                      s.write("first", {});
                                      s.write("second", {});
                                  },
                                  true},
                      CompareCase{"LastByteDiffers",
                                  [](const Scratch& s) {
                                      s.write("first", kLarge);
                                      s.write("second", withLastByteChanged(kLarge));
                                  },
                                  false},
                      CompareCase{"SizesDiffer",
                                  [](const Scratch& s) {
                                      s.write("first", "abc");
                                      s.write("second", "abcd");
                                  },
                                  false},
                      CompareCase{"EqualTrees",
                                  [](const Scratch& s) {
                                      layOutTree(s, "first", kLarge);
                                      layOutTree(s, "second", kLarge);
                                  },
                                  true},
                      CompareCase{"DeepFileDiffers",
                                  [](const Scratch& s) {
                                      layOutTree(s, "first", kLarge);
                                      layOutTree(s, "second", withLastByteChanged(kLarge));
                                  },
                                  false},
                      CompareCase{"ExtraEntry",
                                  [](const Scratch& s) {
                                      layOutTree(s, "first", "x");
                                      layOutTree(s, "second", "x");
                                      s.write("second/sub/extra", {});
                                  },
                                  false},
                      CompareCase{"SameContentsOtherName",
                                  [](const Scratch& s) {
                                      s.write("first/a", "same");
                                      s.write("second/b", "same");
                                  },
                                  false},
                      CompareCase{"FileAndFolder",
                                  [](const Scratch& s) {
                                      s.write("first", {});
                                      s.folder("second");
                                  },
                                  false},
                      CompareCase{"LinksToTheSameText",
                                  [](const Scratch& s) {
                                      s.link("first", "target");
                                      s.link("second", "target");
                                  },
                                  true},
                      CompareCase{"LinksToOtherTexts",
                                  [](const Scratch& s) {
                                      s.write("target", "t");
                                      s.write("other", "t");
                                      s.link("first", "target");
                                      s.link("second", "other");
                                  },
                                  false},
                      CompareCase{"LinkAndTheFileItNames",
                                  [](const Scratch& s) {
                                      s.write("second", "t");
                                      s.link("first", "second");
                                  },
                                  false},
                      CompareCase{"OneMissing", [](const Scratch& s) { s.write("first", "x"); },
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Copying ----------------------------------------------------------------------------

TEST(CopyItem, CopiesAFileWithItsPermissionsAndTime)
{
    Scratch s;
    const QString source = s.write("a.txt", kLarge);
    ::chmod(QFile::encodeName(source).constData(), 0640);
    const timespec times[2] = {{1400000000, 0}, {1394000000, 500}};
    ::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0);
    s.folder("dest");

    QString error;
    ASSERT_TRUE(fileops::copyItemAtPath(source, s.path("dest/a.txt"), &error))
        << error.toStdString();

    EXPECT_TRUE(fileops::contentsEqualAtPath(source, s.path("dest/a.txt")));
    const struct stat copied = statOf(s.path("dest/a.txt"));
    EXPECT_EQ(copied.st_mode & 07777, 0640u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1394000000);
    EXPECT_EQ(copied.st_mtim.tv_nsec, 500);
    EXPECT_EQ(s.entries("dest"), QStringList{"a.txt"});
}

TEST(CopyItem, CopiesAWholeTreeWithLinksAndReadOnlyFolders)
{
    Scratch s;
    layOutTree(s, "Photos", "deep");
    ASSERT_EQ(::mkfifo(QFile::encodeName(s.path("Photos/pipe")).constData(), 0600), 0);
    const timespec times[2] = {{1400000000, 0}, {1390000000, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(s.path("Photos/sub")).constData(), times, 0);
    ::chmod(QFile::encodeName(s.path("Photos/sub/deep")).constData(), 0555);
    s.folder("dest");

    QString error;
    ASSERT_TRUE(fileops::copyItemAtPath(s.path("Photos"), s.path("dest/Photos"), &error))
        << error.toStdString();
    ::chmod(QFile::encodeName(s.path("Photos/sub/deep")).constData(), 0755);

    EXPECT_TRUE(fileops::contentsEqualAtPath(s.path("Photos"), s.path("dest/Photos")));
    EXPECT_TRUE(S_ISLNK(statOf(s.path("dest/Photos/sub/link")).st_mode));
    EXPECT_TRUE(S_ISFIFO(statOf(s.path("dest/Photos/pipe")).st_mode));
    EXPECT_EQ(statOf(s.path("dest/Photos/sub/deep")).st_mode & 07777, 0555u);
    EXPECT_EQ(statOf(s.path("dest/Photos/sub")).st_mtim.tv_sec, 1390000000);
    EXPECT_EQ(s.entries("dest"), QStringList{"Photos"});
    ::chmod(QFile::encodeName(s.path("dest/Photos/sub/deep")).constData(), 0755);
}

TEST(CopyItem, RefusesWhatItCannotDoAndLeavesNothingBehind)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* destination;
        const char* error;
    };
    const Case cases[] = {
        {"missing source", "gone.txt", "dest/gone.txt",
         "“gone.txt” couldn’t be copied: No such file or directory"},
        {"destination taken", "a.txt", "dest/taken.txt", "File exists"},
        {"destination folder missing", "a.txt", "nowhere/a.txt", "No such file or directory"},
        {"folder into itself", "tree", "tree/sub/tree", "because the destination lies inside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        s.write("a.txt", "new");
        s.write("tree/sub/x", "x");
        s.write("dest/taken.txt", "old");

        QString error;
        EXPECT_FALSE(fileops::copyItemAtPath(s.path(c.source), s.path(c.destination), &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        EXPECT_EQ(s.entries("dest"), QStringList{"taken.txt"});
        EXPECT_EQ(s.entries("tree/sub"), QStringList{"x"});
        QFile taken(s.path("dest/taken.txt"));
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        EXPECT_EQ(taken.readAll(), "old");
    }
}

// Runs the call with the process's file-size limit set, so that writing fails part-way
// with "File too large" as on a full disk.
template <typename Call> void withFileSizeLimit(rlim_t bytes, Call call)
{
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    call();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

TEST(CopyItem, AFailureHalfWayLeavesNoPartialItem)
{
    struct Case
    {
        const char* name;
        const char* source;
    };
    for (const Case& c : {Case{"file", "big.bin"}, Case{"folder", "tree"}}) {
        SCOPED_TRACE(c.name);
        Scratch s;
        s.write("big.bin", kLarge);
        s.write("tree/a.txt", "small, copied before the failure");
        s.write("tree/b/big.bin", kLarge);
        s.folder("dest");

        QString error;
        withFileSizeLimit(64 * 1024, [&] {
            EXPECT_FALSE(fileops::copyItemAtPath(
                s.path(c.source), s.path(QStringLiteral("dest/") + c.source), &error));
        });
        EXPECT_TRUE(error.contains(QStringLiteral("File too large"))) << error.toStdString();
        EXPECT_EQ(s.entries("dest"), QStringList()) << "no copy and no temporary";
    }
}

TEST(CopyItem, AnItemOfAKindThatCannotBeCopiedFailsTheFolderCopy)
{
    Scratch s;
    s.write("tree/a.txt", "a");
    makeSocket(s.path("tree/z.sock"));
    s.folder("dest");

    QString error;
    EXPECT_FALSE(fileops::copyItemAtPath(s.path("tree"), s.path("dest/tree"), &error));
    EXPECT_EQ(error, QStringLiteral("“tree/z.sock” couldn’t be copied: Operation not supported"));
    EXPECT_EQ(s.entries("dest"), QStringList());
}

// --- Moving -----------------------------------------------------------------------------

using MoveFunction = bool (*)(const QString&, const QString&, QString*);

class MoveItemTest : public ::testing::TestWithParam<MoveFunction>
{
};

TEST_P(MoveItemTest, MovesFilesAndFolders)
{
    Scratch s;
    layOutTree(s, "tree", kLarge);
    layOutTree(s, "reference", kLarge);
    s.write("a.txt", "a");
    s.folder("dest");

    QString error;
    ASSERT_TRUE(GetParam()(s.path("tree"), s.path("dest/tree"), &error)) << error.toStdString();
    ASSERT_TRUE(GetParam()(s.path("a.txt"), s.path("dest/a.txt"), &error)) << error.toStdString();

    EXPECT_FALSE(fileops::itemExistsAtPath(s.path("tree")));
    EXPECT_FALSE(fileops::itemExistsAtPath(s.path("a.txt")));
    EXPECT_TRUE(fileops::contentsEqualAtPath(s.path("reference"), s.path("dest/tree")));
    EXPECT_EQ(s.entries("dest"), (QStringList{"a.txt", "tree"}));
}

TEST_P(MoveItemTest, NeverReplacesAndReportsAMissingSource)
{
    Scratch s;
    s.write("a.txt", "new");
    s.write("dest/a.txt", "old");

    QString error;
    EXPECT_FALSE(GetParam()(s.path("a.txt"), s.path("dest/a.txt"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("File exists"))) << error.toStdString();
    EXPECT_TRUE(fileops::itemExistsAtPath(s.path("a.txt")));
    EXPECT_EQ(s.entries("dest"), QStringList{"a.txt"});

    EXPECT_FALSE(GetParam()(s.path("gone.txt"), s.path("dest/gone.txt"), &error));
    EXPECT_EQ(error, QStringLiteral("“gone.txt” couldn’t be moved: No such file or directory"));
}

INSTANTIATE_TEST_SUITE_P(RenameAndCopy, MoveItemTest,
                         ::testing::Values(&fileops::moveItemAtPath, &fileops::moveItemByCopying));

// The system would see a path holding U+0000 only up to it, where it names another item:
// no operation acts on such a path.
TEST(PathsHoldingNul, NameNothingAndChangeNothing)
{
    Scratch s;
    s.write("box/a.txt", "a");
    s.folder("dest");
    const QString box = s.path("box") + QChar(0);
    const QString intoDest = s.path("dest") + QChar(0) + "/a.txt";
    const QString missing =
        QStringLiteral("“box") + QChar(0) + "” couldn’t be %1: No such file or directory";

    EXPECT_FALSE(fileops::itemExistsAtPath(box));
    EXPECT_FALSE(fileops::contentsEqualAtPath(box, s.path("box")));
    QString error;
    EXPECT_FALSE(fileops::moveItemAtPath(box, s.path("dest/box"), &error));
    EXPECT_EQ(error, missing.arg("moved"));
    EXPECT_FALSE(fileops::moveItemByCopying(box, s.path("dest/box"), &error));
    EXPECT_EQ(error, missing.arg("moved"));
    EXPECT_FALSE(fileops::copyItemAtPath(box, s.path("dest/box"), &error));
    EXPECT_EQ(error, missing.arg("copied"));
    EXPECT_FALSE(fileops::copyItemAtPath(s.path("box/a.txt"), intoDest, &error));
    EXPECT_EQ(error, QStringLiteral("“a.txt” couldn’t be copied to “%1”: No such file or directory")
                         .arg(s.path("dest") + QChar(0)));

    EXPECT_EQ(s.entries("box"), QStringList{"a.txt"});
    EXPECT_TRUE(s.entries("dest").isEmpty());
}

TEST(MoveItemByCopying, KeepsTheSourceWhenItCannotBeRemoved)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    Scratch s;
    s.write("locked/a.txt", "a");
    s.folder("dest");
    ::chmod(QFile::encodeName(s.path("locked")).constData(), 0555);

    QString error;
    EXPECT_FALSE(fileops::moveItemByCopying(s.path("locked/a.txt"), s.path("dest/a.txt"), &error));
    ::chmod(QFile::encodeName(s.path("locked")).constData(), 0755);
    EXPECT_TRUE(error.contains(QStringLiteral("Permission denied"))) << error.toStdString();
    EXPECT_TRUE(fileops::itemExistsAtPath(s.path("locked/a.txt")));
    EXPECT_EQ(s.entries("dest"), QStringList());
}

} // namespace
