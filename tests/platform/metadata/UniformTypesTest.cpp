#include "platform/metadata/UniformTypes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TypeCase
{
    const char* name;
    const char* type;
    std::vector<const char*> tree;
};

class TypeTable : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(TypeTable, GivesTheTypeAndItsConformanceChain)
{
    const TypeCase& c = GetParam();
    const QString type = uti::typeForPath(QStringLiteral("/x/") + QString::fromUtf8(c.name), false);
    EXPECT_EQ(type, QString::fromUtf8(c.type));
    QStringList expected;
    for (const char* ancestor : c.tree)
        expected.append(QString::fromUtf8(ancestor));
    EXPECT_EQ(uti::conformanceTree(type), expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, TypeTable,
    ::testing::Values(
        TypeCase{"photo.JPG",
                 "public.jpeg",
                 {"public.jpeg", "public.image", "public.data", "public.content", "public.item"}},
        TypeCase{
            "notes.txt",
            "public.plain-text",
            {"public.plain-text", "public.text", "public.data", "public.content", "public.item"}},
        TypeCase{"main.c",
                 "public.c-source",
                 {"public.c-source", "public.source-code", "public.plain-text", "public.text",
                  "public.data", "public.content", "public.item"}},
        TypeCase{"paper.pdf",
                 "com.adobe.pdf",
                 {"com.adobe.pdf", "public.data", "public.composite-content", "public.item",
                  "public.content"}},
        TypeCase{"song.mp3",
                 "public.mp3",
                 {"public.mp3", "public.audio", "public.audiovisual-content", "public.data",
                  "public.content", "public.item"}},
        TypeCase{"clip.mp4",
                 "public.mpeg-4",
                 {"public.mpeg-4", "public.movie", "public.audiovisual-content", "public.data",
                  "public.content", "public.item"}},
        TypeCase{"bundle.zip",
                 "public.zip-archive",
                 {"public.zip-archive", "public.archive", "public.data", "public.item"}},
        TypeCase{"letter.emlx",
                 "com.apple.mail.emlx",
                 {"com.apple.mail.emlx", "public.email-message", "public.message", "public.data",
                  "public.content", "public.item"}},
        TypeCase{"data.xyz123", "public.data", {"public.data", "public.item"}},
        TypeCase{"no-extension", "public.data", {"public.data", "public.item"}},
        TypeCase{".hidden", "public.data", {"public.data", "public.item"}}));

TEST(TypeTableFolders, FoldersAndPackages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Plain.d")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Tool.app")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Notes.rtfd")));

    const QString folder = uti::typeForPath(dir.filePath(QStringLiteral("Plain.d")), true);
    EXPECT_EQ(folder, QStringLiteral("public.folder"));
    EXPECT_EQ(uti::conformanceTree(folder),
              (QStringList{QStringLiteral("public.folder"), QStringLiteral("public.directory"),
                           QStringLiteral("public.item")}));

    const QString app = uti::typeForPath(dir.filePath(QStringLiteral("Tool.app")), true);
    EXPECT_EQ(app, QStringLiteral("com.apple.application-bundle"));
    EXPECT_TRUE(uti::conformsTo(app, QStringLiteral("com.apple.package")));
    EXPECT_TRUE(uti::conformsTo(app, QStringLiteral("public.directory")));

    const QString package = uti::typeForPath(dir.filePath(QStringLiteral("Notes.rtfd")), true);
    EXPECT_EQ(package, QStringLiteral("com.apple.package"));
    EXPECT_FALSE(uti::conformsTo(package, QStringLiteral("public.folder")));
}

TEST(TypeTableMime, NearestAncestorWithAMimeType)
{
    EXPECT_EQ(uti::mimeTypeForType(QStringLiteral("public.png")), QStringLiteral("image/png"));
    EXPECT_EQ(uti::mimeTypeForType(QStringLiteral("public.c-source")),
              QStringLiteral("text/x-csrc"));
    EXPECT_EQ(uti::mimeTypeForType(QStringLiteral("public.camera-raw-image")),
              QStringLiteral("application/octet-stream"));
    EXPECT_EQ(uti::mimeTypeForType(QStringLiteral("public.folder")),
              QStringLiteral("inode/directory"));
    EXPECT_EQ(uti::mimeTypeForType(QStringLiteral("dyn.unknown")),
              QStringLiteral("application/octet-stream"));
}

} // namespace
