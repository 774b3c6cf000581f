#include "platform/workspace/Workspace.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
