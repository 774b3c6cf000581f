#include "service/vt_Searcher.h"
#include "tests/actions/ActionsFixture.h"

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUploads = QStringLiteral("Dropbox/Apps/vantree/uploads/2014/3");

class CopyToCloudTest : public ActionsFixture
{
protected:
    QJsonObject copy(const QString& source, const QString& destinationFolder = {})
    {
        return handledRequest(&vt_Searcher::handleCopyToDropboxRequest, "copy_to_dropbox", source,
                              storageRoot, destinationFolder);
    }

    void expectCopied(const QJsonObject& result, const QString& destination, const QString& clipped)
    {
        EXPECT_EQ(text(result, "message"), "Copied to Dropbox");
        EXPECT_EQ(text(result, "matching_path"), destination);
        EXPECT_EQ(text(result, "matching_path_clipped"), clipped);
        EXPECT_FALSE(result.contains("error")) << text(result, "error").toStdString();
    }
};

TEST_F(CopyToCloudTest, FirstCopyGoesToTheDatedUploadsFolder)
{
    const QString source = home.writeFile("Documents/a.txt", "first");

    const QJsonObject result = copy(source);

    expectCopied(result, home.file(kUploads + "/a.txt"), "/uploads/2014/3/a.txt");
    EXPECT_EQ(contents(kUploads + "/a.txt"), "first");
    EXPECT_EQ(entries(kUploads), QStringList{"a.txt"});
    EXPECT_EQ(contents("Documents/a.txt"), "first") << "the source stays";
}

TEST_F(CopyToCloudTest, AnUnchangedItemIsNotCopiedAgain)
{
    const QString source = home.writeFile("Documents/a.txt", "same");
    const QJsonObject first = copy(source);
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(home.file(kUploads + "/a.txt")).constData(), &before), 0);

    const QJsonObject second = copy(source);

    EXPECT_EQ(second, first);
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(home.file(kUploads + "/a.txt")).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the earlier copy is left as it was";
    EXPECT_EQ(entries(kUploads), QStringList{"a.txt"});
}

TEST_F(CopyToCloudTest, ChangedCopiesMoveEarlierOnesToOldVersionNames)
{
    const QString source = home.writeFile("Documents/a.txt", "one");
    copy(source);
    home.writeFile("Documents/a.txt", "two");
    copy(source);
    home.writeFile("Documents/a.txt", "three");

    expectCopied(copy(source), home.file(kUploads + "/a.txt"), "/uploads/2014/3/a.txt");

    EXPECT_EQ(entries(kUploads), (QStringList{"a V1.txt", "a V2.txt", "a.txt"}));
    EXPECT_EQ(contents(kUploads + "/a V1.txt"), "one");
    EXPECT_EQ(contents(kUploads + "/a V2.txt"), "two");
    EXPECT_EQ(contents(kUploads + "/a.txt"), "three");
}

TEST_F(CopyToCloudTest, OldVersionNamesKeepTheExtensionLast)
{
    struct Case
    {
        const char* name;
        bool folder;
        const char* oldVersion;
    };
    for (const Case& c :
         {Case{"notes", false, "notes V1"}, Case{"archive.tar.gz", false, "archive.tar V1.gz"},
          Case{".profile", false, ".profile V1"}, Case{"Photos", true, "Photos V1"},
          Case{"Album.2014", true, "Album V1.2014"}}) {
        SCOPED_TRACE(c.name);
        const QString inside = c.folder ? QStringLiteral("/inside.jpg") : QString();
        const QString relative = QStringLiteral("Documents/") + c.name + inside;
        home.writeFile(relative, "old");
        copy(home.file(QStringLiteral("Documents/") + c.name));
        home.writeFile(relative, "new");

        const QString destination = home.file(kUploads + "/" + c.name);
        expectCopied(copy(home.file(QStringLiteral("Documents/") + c.name)), destination,
                     QStringLiteral("/uploads/2014/3/") + c.name);

        EXPECT_EQ(contents(kUploads + "/" + c.oldVersion + inside), "old");
        EXPECT_EQ(contents(kUploads + "/" + c.name + inside), "new");
    }
}

TEST_F(CopyToCloudTest, ADestinationOutsideTheStorageRootIsClippedToItself)
{
    const QString source = home.writeFile("Documents/a.txt", "a");
    const QString elsewhere = home.makeFolder("Elsewhere");

    expectCopied(copy(source, elsewhere), elsewhere + "/a.txt", elsewhere + "/a.txt");
    EXPECT_EQ(contents("Elsewhere/a.txt"), "a");
}

struct FailureCase
{
    const char* name;
    // The source, made in the home folder; "" for a request without a path.
    std::function<QString(const TempHome&)> source;
    const char* error;
    bool needsUnprivilegedUser = false;
};

// Names the case in test listings.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class CopyFailureTest : public CopyToCloudTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CopyFailureTest, AnswersAnErrorAndCopiesNothing)
{
    if (GetParam().needsUnprivilegedUser && ::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    const QString source = GetParam().source(home);

    const QJsonObject result = copy(source);

    EXPECT_EQ(text(result, "error"),
              QString::fromUtf8(GetParam().error).replace("%1", home.path()));
    EXPECT_FALSE(result.contains("message"));
    EXPECT_FALSE(result.contains("matching_path"));
    EXPECT_EQ(entries(kUploads), QStringList()) << "no copy, no temporary";
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CopyFailureTest,
    ::testing::Values(
        FailureCase{"Missing", [](const TempHome& h) { return h.file("Documents/gone.txt"); },
                    "Not copied, error was “gone.txt” couldn’t be copied: No such file or "
                    "directory"},
        FailureCase{"Unreadable",
                    [](const TempHome& h) {
                        const QString path = h.writeFile("Documents/secret.txt", "s");
                        ::chmod(QFile::encodeName(path).constData(), 0);
                        return path;
                    },
                    "Not copied, error was “secret.txt” couldn’t be copied: Permission denied",
                    true},
        FailureCase{"UnreadableInsideAFolder",
                    [](const TempHome& h) {
                        h.writeFile("Documents/Box/a.txt", "a");
                        const QString locked = h.writeFile("Documents/Box/b.txt", "b");
                        ::chmod(QFile::encodeName(locked).constData(), 0);
                        return h.file("Documents/Box");
                    },
                    "Not copied, error was “Box/b.txt” couldn’t be copied: Permission denied",
                    true},
        FailureCase{"NoPath", [](const TempHome&) { return QString(); },
                    "Not copied, no path was given"},
        FailureCase{"TheRootFolder", [](const TempHome&) { return QStringLiteral("/"); },
                    "Not copied, error was “/” is not an item that can be copied"},
        FailureCase{"ParentReference", [](const TempHome& h) { return h.file("Documents/.."); },
                    "Not copied, error was “%1/Documents/..” is not an item that can be copied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyToCloudTest, ARequestWithoutAPathMakesNoFolder)
{
    const QJsonObject result = copy(QString());
    EXPECT_EQ(text(result, "error"), "Not copied, no path was given");
    EXPECT_FALSE(QFileInfo::exists(home.file("Dropbox/Apps/vantree/uploads")));
}

TEST_F(CopyToCloudTest, WhenTheEarlierVersionCannotBeMovedAsideTheCopyFails)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    const QString source = home.writeFile("Documents/a.txt", "one");
    copy(source);
    ::chmod(QFile::encodeName(home.file(kUploads)).constData(), 0555);
    home.writeFile("Documents/a.txt", "two");

    const QJsonObject result = copy(source);
    ::chmod(QFile::encodeName(home.file(kUploads)).constData(), 0755);

    EXPECT_TRUE(text(result, "error").startsWith("Not copied, error was "));
    EXPECT_TRUE(text(result, "error").endsWith("File exists"))
        << text(result, "error").toStdString();
    EXPECT_EQ(entries(kUploads), QStringList{"a.txt"});
    EXPECT_EQ(contents(kUploads + "/a.txt"), "one");
}

} // namespace
