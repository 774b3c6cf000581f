#include "platform/workspace/Trash.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the test body with the current directory inside a scratch folder, where Qt's
// fallback would drop items it could not trash properly.
class TrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedCurrent = QDir::currentPath();
        QDir::setCurrent(m_scratch.path());
    }
    void TearDown() override { QDir::setCurrent(m_savedCurrent); }

    QString scratch() const { return m_scratch.path(); }

    // The lines of a Trash record, "" for a missing file.
    static QStringList recordLines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The value of the record's Path= line as written, undecoded.
    static QString recordedPath(const QString& recordPath)
    {
        const QStringList lines = recordLines(recordPath);
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("Path=")))
                return line.mid(5);
        }
        return {};
    }

    QString homeTrash(const QString& relative) const
    {
        return home.file(QStringLiteral(".local/share/Trash/") + relative);
    }

    TempHome home;

private:
    QTemporaryDir m_scratch;
    QString m_savedCurrent;
};

TEST_F(TrashTest, MovesFilesAndFoldersIntoTheHomeTrashWithInfoRecords)
{
    // No ~/.local/share yet: the Trash must still end up in the home folder.
    ASSERT_FALSE(QFileInfo::exists(home.file(".local/share")));
    const QString file = home.writeFile("Dropbox/a b.json", "{}");
    const QString folder = home.makeFolder("Dropbox/sub folder");

    EXPECT_TRUE(workspace::moveToTrash(file));
    EXPECT_TRUE(workspace::moveToTrash(folder));

    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo(home.file(".local/share/Trash/files/a b.json")).isFile());
    EXPECT_TRUE(QFileInfo(home.file(".local/share/Trash/files/sub folder")).isDir());
    EXPECT_TRUE(QFileInfo::exists(home.file(".local/share/Trash/info/a b.json.trashinfo")));
    EXPECT_TRUE(QFileInfo::exists(home.file(".local/share/Trash/info/sub folder.trashinfo")));
    EXPECT_TRUE(QDir(scratch()).isEmpty());
}

TEST_F(TrashTest, SameNameTwiceKeepsBothItems)
{
    EXPECT_TRUE(workspace::moveToTrash(home.writeFile("one/x.json", "1")));
    EXPECT_TRUE(workspace::moveToTrash(home.writeFile("two/x.json", "2")));
    EXPECT_EQ(QDir(home.file(".local/share/Trash/files")).entryList(QDir::Files).size(), 2);
}

TEST_F(TrashTest, MissingItemOrUnusableTrashFailsAndLeavesEverythingInPlace)
{
    EXPECT_FALSE(workspace::moveToTrash(home.file("no such file")));
    EXPECT_FALSE(workspace::moveToTrash(QString()));

    // A plain file where the data folder should be: no Trash can be made there.
    home.writeFile(".local/share", "not a folder");
    const QString file = home.writeFile("keep.json", "{}");
    EXPECT_FALSE(workspace::moveToTrash(file));
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_TRUE(QDir(scratch()).isEmpty());
}

TEST_F(TrashTest, RecordsNameTheOriginalPathPercentEncoded)
{
    const struct
    {
        const char* name;
        const char* encoded; // the name as the record must spell it
    } cases[] = {
        {"ZZ%41 old.json", "ZZ%2541%20old.json"},
        {"plain-name_1.~json", "plain-name_1.~json"},
        {"semi;colon [1] #2 & a+b=c?.json",
         "semi%3Bcolon%20%5B1%5D%20%232%20%26%20a%2Bb%3Dc%3F.json"},
        {"Résumé ü.json", "R%C3%A9sum%C3%A9%20%C3%BC.json"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        const QString original = home.writeFile(QStringLiteral("Dropbox/sub dir/") + name, "{}");
        ASSERT_TRUE(workspace::moveToTrash(original));

        const QString record =
            homeTrash(QStringLiteral("info/") + name + QStringLiteral(".trashinfo"));
        const QStringList lines = recordLines(record);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("[Trash Info]"));
        // Folders keep their "/"; every byte but the unreserved ones is escaped.
        const QByteArray folder =
            QFile::encodeName(home.file(QStringLiteral("Dropbox/sub dir/"))).toPercentEncoding("/");
        EXPECT_EQ(recordedPath(record), QString::fromLatin1(folder + c.encoded));
        EXPECT_EQ(QUrl::fromPercentEncoding(recordedPath(record).toLatin1()), original);
        ASSERT_TRUE(lines[2].startsWith(QLatin1String("DeletionDate=")));
        const QDateTime deleted =
            QDateTime::fromString(lines[2].mid(13), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        EXPECT_TRUE(deleted.isValid()) << lines[2].toStdString();
        EXPECT_TRUE(QFileInfo(homeTrash(QStringLiteral("files/") + name)).isFile());
    }
}

TEST_F(TrashTest, SameNamesGetTheirOwnRecordsAndLeftoversAreKept)
{
    // A leftover in files/ without a record takes the first name already.
    const QString leftover =
        home.writeFile(QStringLiteral(".local/share/Trash/files/x.json"), "old");
    const QString first = home.writeFile(QStringLiteral("one/x.json"), "1");
    const QString second = home.writeFile(QStringLiteral("two/x.json"), "2");
    ASSERT_TRUE(workspace::moveToTrash(first));
    ASSERT_TRUE(workspace::moveToTrash(second));

    QFile kept(leftover);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    const QStringList records =
        QDir(homeTrash(QStringLiteral("info"))).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(records.size(), 2);
    for (const QString& record : records) {
        SCOPED_TRACE(record.toStdString());
        const QString name = record.chopped(int(qstrlen(".trashinfo")));
        EXPECT_NE(name, QStringLiteral("x.json"));
        const QString original = QUrl::fromPercentEncoding(
            recordedPath(homeTrash(QStringLiteral("info/") + record)).toLatin1());
        QFile trashed(homeTrash(QStringLiteral("files/") + name));
        ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
        // Each record names the path its own item came from.
        EXPECT_EQ(original, trashed.readAll() == "1" ? first : second);
    }
}

TEST_F(TrashTest, ItemsOnAnotherVolumeGoToThatVolumesTrash)
{
    // /dev/shm is a file system of its own on most machines.
    QTemporaryDir volumeFolder(QStringLiteral("/dev/shm/vantree-trash-test-XXXXXX"));
    struct stat homeStatus = {}, volumeStatus = {};
    if (!volumeFolder.isValid() ||
        ::stat(QFile::encodeName(home.path()).constData(), &homeStatus) != 0 ||
        ::stat(QFile::encodeName(volumeFolder.path()).constData(), &volumeStatus) != 0 ||
        homeStatus.st_dev == volumeStatus.st_dev)
        GTEST_SKIP() << "no writable second file system at /dev/shm";
    const QString trash = QStringLiteral("/dev/shm/.Trash-") + QString::number(::getuid());
    const bool trashExisted = QFileInfo::exists(trash);

    const QString item = volumeFolder.path() + QStringLiteral("/a b%.txt");
    QFile file(item);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const bool moved = workspace::moveToTrash(item);
    const QString name = QStringLiteral("a b%.txt");
    const QString path =
        recordedPath(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    const bool inTrash = QFileInfo(trash + QStringLiteral("/files/") + name).isFile();
    QFile::remove(trash + QStringLiteral("/files/") + name);
    QFile::remove(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    if (!trashExisted)
        QDir(trash).removeRecursively();

    ASSERT_TRUE(moved);
    EXPECT_TRUE(inTrash);
    // Relative to the volume's top folder.
    EXPECT_EQ(path, QFileInfo(volumeFolder.path()).fileName() + QStringLiteral("/a%20b%25.txt"));
    EXPECT_FALSE(QFileInfo::exists(homeTrash(QStringLiteral("files/") + name)));
}

} // namespace
