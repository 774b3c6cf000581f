#include "utils/PathRules.h"

#include <gtest/gtest.h>

namespace {

struct ExtensionCase
{
    const char* path;
    const char* extension;
    const char* withoutExtension;
};

class PathExtensionTest : public ::testing::TestWithParam<ExtensionCase>
{};

TEST_P(PathExtensionTest, FollowsThePlatformRules)
{
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(paths::pathExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension));
    EXPECT_EQ(paths::deletingPathExtension(QString::fromUtf8(c.path)),
              QString::fromUtf8(c.withoutExtension));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathExtensionTest,
    ::testing::Values(ExtensionCase{"/Users/me/a.txt", "txt", "/Users/me/a"},
                      ExtensionCase{"/Users/me/archive.tar.gz", "gz", "/Users/me/archive.tar"},
                      ExtensionCase{"/Users/me/notes", "", "/Users/me/notes"},
                      ExtensionCase{".0", "", ".0"},
                      ExtensionCase{"/.1400000000", "", "/.1400000000"},
                      ExtensionCase{".0.128.128.png", "png", ".0.128.128"},
                      ExtensionCase{"/a.b/c", "", "/a.b/c"}));

TEST(PathRules, InsideFolderIsAPlainPrefixTest)
{
    EXPECT_TRUE(paths::isInsideFolder(QStringLiteral("/Users/me/Dropbox2/a"),
                                      QStringLiteral("/Users/me/Dropbox")));
    EXPECT_FALSE(paths::isInsideFolder(QStringLiteral("/x"), QString()));
    EXPECT_FALSE(paths::isInsideFolder(QStringLiteral("/Users/me"),
                                       QStringLiteral("/Users/me/Dropbox")));
}

TEST(PathRules, LastComponent)
{
    EXPECT_EQ(paths::lastPathComponent(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(paths::lastPathComponent(QStringLiteral("/a/b/")), QStringLiteral("b"));
    EXPECT_EQ(paths::lastPathComponent(QString()), QString());
    EXPECT_EQ(paths::deletingLastPathComponent(QStringLiteral("/a")), QStringLiteral("/"));
}

} // namespace
