#include "utils/DirectoryReader.h"

#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using dirs::DirectoryReader;
using dirs::EntryType;

// A folder with one entry of each type the walkers tell apart.
class DirectoryReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path().toStdString();
        ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
        ASSERT_EQ(::close(::open(path("file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        ASSERT_EQ(::symlink("folder", path("link").c_str()), 0);
        ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    }

    std::string path(const char* name) const { return m_root + "/" + name; }

    // Every entry the reader lists, with its type.
    static std::map<std::string, std::optional<EntryType>> listAll(DirectoryReader& reader)
    {
        std::map<std::string, std::optional<EntryType>> entries;
        while (const dirent* entry = reader.next())
            entries[entry->d_name] = reader.typeOf(*entry);
        return entries;
    }

    QTemporaryDir m_dir;
    std::string m_root;
};

TEST_F(DirectoryReaderTest, ListsEveryEntryButDotsWithItsType)
{
    DirectoryReader reader = DirectoryReader::open(m_root.c_str());
    ASSERT_TRUE(reader.isOpen());
    const std::map<std::string, std::optional<EntryType>> expected = {
        {"file", EntryType::File},
        {"folder", EntryType::Directory},
        {"link", EntryType::Symlink},
        {"pipe", EntryType::Other}};
    EXPECT_EQ(listAll(reader), expected);
    EXPECT_EQ(reader.error(), 0);
    // The end stays the end.
    EXPECT_EQ(reader.next(), nullptr);
}

TEST_F(DirectoryReaderTest, DescriptorServesStatusCallsBeforeAndAfterListing)
{
    DirectoryReader reader = DirectoryReader::open(m_root.c_str());
    struct stat status = {};
    EXPECT_EQ(::fstatat(reader.fd(), "file", &status, 0), 0);
    listAll(reader);
    EXPECT_EQ(::fstatat(reader.fd(), "folder", &status, 0), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST_F(DirectoryReaderTest, LinksAreFollowedOnlyWhenAsked)
{
    DirectoryReader followed = DirectoryReader::open(path("link").c_str(), dirs::Links::Follow);
    EXPECT_TRUE(followed.isOpen());
    DirectoryReader notFollowed =
        DirectoryReader::open(path("link").c_str(), dirs::Links::DoNotFollow);
    EXPECT_FALSE(notFollowed.isOpen());
    EXPECT_NE(notFollowed.error(), 0);

    DirectoryReader parent = DirectoryReader::open(m_root.c_str());
    EXPECT_TRUE(DirectoryReader::openAt(parent.fd(), "folder").isOpen());
    EXPECT_FALSE(DirectoryReader::openAt(parent.fd(), "link").isOpen());
}

TEST_F(DirectoryReaderTest, WhatIsNoFolderDoesNotOpenNorBlock)
{
    // A pipe with no writer would block an open without O_NONBLOCK.
    for (const char* name : {"file", "pipe", "missing"}) {
        DirectoryReader reader = DirectoryReader::open(path(name).c_str());
        EXPECT_FALSE(reader.isOpen()) << name;
        EXPECT_NE(reader.error(), 0) << name;
        EXPECT_EQ(reader.next(), nullptr) << name;
    }
    EXPECT_EQ(DirectoryReader::open(path("missing").c_str()).error(), ENOENT);
}

TEST_F(DirectoryReaderTest, MovedReaderKeepsItsListing)
{
    DirectoryReader first = DirectoryReader::open(m_root.c_str());
    ASSERT_NE(first.next(), nullptr);
    DirectoryReader second = std::move(first);
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(first.next(), nullptr);
    // Three entries remain of the four.
    EXPECT_EQ(listAll(second).size(), 3u);
}

TEST_F(DirectoryReaderTest, VanishedEntryHasNoType)
{
    DirectoryReader reader = DirectoryReader::open(m_root.c_str());
    dirent entry = {};
    entry.d_type = DT_UNKNOWN;
    std::snprintf(entry.d_name, sizeof entry.d_name, "%s", "gone");
    EXPECT_EQ(reader.typeOf(entry), std::nullopt);
    // A type the listing does not report comes from the entry's status, links not followed.
    std::snprintf(entry.d_name, sizeof entry.d_name, "%s", "link");
    EXPECT_EQ(reader.typeOf(entry), EntryType::Symlink);
}

TEST(ChildPath, PutsOneSeparatorBetween)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* path;
    };
    for (const Case& c : {Case{"/a", "b", "/a/b"}, Case{"/a/", "b", "/a/b"}, Case{"/", "b", "/b"},
                          Case{"", "b", "/b"}})
        EXPECT_EQ(dirs::childPath(c.folder, c.name), c.path) << c.folder;
}

TEST(Descriptor, ClosesOnceWhenMovedOrReleased)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    {
        dirs::Descriptor kept(fds[0]);
        dirs::Descriptor moved = std::move(kept);
        EXPECT_FALSE(kept.valid());
        EXPECT_EQ(moved.get(), fds[0]);
    }
    EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);
    dirs::Descriptor released(fds[1]);
    EXPECT_EQ(released.release(), fds[1]);
    EXPECT_NE(::fcntl(fds[1], F_GETFD), -1);
    EXPECT_EQ(::close(fds[1]), 0);
}

} // namespace
