#include "service/vt_Searcher.h"
#include "tests/actions/ActionsFixture.h"

#include <ostream>
#include <unistd.h>

namespace {

const QString kMoveOutFolder = QStringLiteral("Downloads/From Dropbox/2014/3");

QJsonObject moveRequest(const QString& source, const QString& storageRoot,
                        const QString& destinationFolder = {})
{
    return handledRequest(&vt_Searcher::handleMoveFromDropboxRequest, "move_from_dropbox", source,
                          storageRoot, destinationFolder);
}

enum class Rule
{
    Moved,
    DropboxFolder,
    NotInDropbox,
    RequiredInDropbox,
    RequiredForVantree,
    OtherApplication,
    TryRemovingItems
};

QString refusal(Rule rule)
{
    switch (rule) {
    case Rule::DropboxFolder:
        return "%1 seems to be your Dropbox folder, we are not moving the whole thing!";
    case Rule::NotInDropbox:
        return "%1 is not in your Dropbox folder";
    case Rule::RequiredInDropbox:
        return "%1 is a required folder in Dropbox";
    case Rule::RequiredForVantree:
        return "%1 is a required folder for Vantree to operate";
    case Rule::OtherApplication:
        return "%1 is a folder in use by another dropbox application. You can delete this by "
               "removing permission for this application at dropbox.com.";
    case Rule::TryRemovingItems:
        return "%1 is a required folder in Dropbox, try removing items inside this folder.";
    case Rule::Moved:
        break;
    }
    return {};
}

struct SourceCase
{
    // Below the home folder; the item is made there first (a file when the name has an
    // extension, else a folder), unless the case upper-cases the whole path.
    const char* source;
    Rule rule;
    bool upperCased = false;
};

// Names the case in test listings.
void PrintTo(const SourceCase& c, std::ostream* out)
{
    *out << c.source;
}

class MoveSourceTest : public ActionsFixture, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P(MoveSourceTest, FollowsTheSourceRules)
{
    const SourceCase& c = GetParam();
    const QString relative = QString::fromUtf8(c.source);
    const QString item = QDir::cleanPath(home.file(relative));
    if (!c.upperCased) {
        if (QFileInfo(item).suffix().isEmpty())
            QDir().mkpath(item);
        else
            home.writeFile(QDir(home.path()).relativeFilePath(item), "contents");
    }
    const QString source = c.upperCased ? home.file(relative).toUpper() : home.file(relative);

    const QJsonObject result = moveRequest(source, storageRoot);

    if (c.rule == Rule::Moved) {
        EXPECT_EQ(text(result, "message"), "Moved out of Dropbox");
        EXPECT_FALSE(result.contains("error")) << text(result, "error").toStdString();
        EXPECT_FALSE(QFileInfo::exists(item));
        EXPECT_EQ(entries(kMoveOutFolder), QStringList{QFileInfo(item).fileName()});
    } else {
        EXPECT_EQ(text(result, "error"), refusal(c.rule).arg(source));
        EXPECT_FALSE(result.contains("message"));
        EXPECT_TRUE(c.upperCased || QFileInfo::exists(item)) << "nothing is moved";
        EXPECT_FALSE(QFileInfo::exists(home.file("Downloads/From Dropbox")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MoveSourceTest,
    ::testing::Values(SourceCase{"Dropbox", Rule::DropboxFolder},
                      SourceCase{"Dropbox", Rule::DropboxFolder, true},
                      SourceCase{"Documents/a.txt", Rule::NotInDropbox},
                      SourceCase{"Dropbox/Apps", Rule::RequiredInDropbox},
                      SourceCase{"Dropbox/Apps/vantree/uploads/2014/3/a.txt", Rule::Moved},
                      SourceCase{"Dropbox/Apps/vantree/uploads", Rule::RequiredForVantree},
                      SourceCase{"Dropbox/Apps/vantree/data.vtrdata", Rule::RequiredForVantree},
                      SourceCase{"Dropbox/Apps/vantree", Rule::OtherApplication},
                      SourceCase{"Dropbox/Apps/Other", Rule::OtherApplication},
                      SourceCase{"Dropbox/appsdata", Rule::OtherApplication},
                      SourceCase{"Dropbox/Photos", Rule::TryRemovingItems},
                      SourceCase{"Dropbox/PUBLIC", Rule::TryRemovingItems},
                      SourceCase{"Dropbox/Photos/x.jpg", Rule::Moved},
                      // Inside goes by path components: a sibling folder whose name
                      // begins with the Dropbox folder's is outside it.
                      SourceCase{"Dropbox2/a.txt", Rule::NotInDropbox},
                      SourceCase{"DropboxX", Rule::NotInDropbox},
                      // The rules judge the item the path names, not its spelling.
                      SourceCase{"Dropbox/", Rule::DropboxFolder},
                      SourceCase{"Dropbox/Apps/vantree/uploads/", Rule::RequiredForVantree},
                      SourceCase{"Dropbox//Apps/vantree/data.vtrdata", Rule::RequiredForVantree},
                      SourceCase{"Dropbox/Apps/vantree/uploads/../data.vtrdata",
                                 Rule::RequiredForVantree},
                      SourceCase{"Dropbox/Photos/../../Documents", Rule::NotInDropbox},
                      SourceCase{"Dropbox/./Photos/b.jpg", Rule::Moved}));

class MoveFromCloudTest : public ActionsFixture
{
};

TEST_F(MoveFromCloudTest, TakenNamesGiveNumberedFreeNames)
{
    home.writeFile(kMoveOutFolder + "/a.txt", "already there");
    for (const char* folder : {"Dropbox/x", "Dropbox/y"})
        home.writeFile(QString::fromUtf8(folder) + "/a.txt", folder);

    EXPECT_EQ(text(moveRequest(home.file("Dropbox/x/a.txt"), storageRoot), "message"),
              "Moved out of Dropbox");
    EXPECT_EQ(text(moveRequest(home.file("Dropbox/y/a.txt"), storageRoot), "message"),
              "Moved out of Dropbox");

    EXPECT_EQ(entries(kMoveOutFolder), (QStringList{"a (1).txt", "a (2).txt", "a.txt"}));
    EXPECT_EQ(contents(kMoveOutFolder + "/a.txt"), "already there");
    EXPECT_EQ(contents(kMoveOutFolder + "/a (1).txt"), "Dropbox/x");
    EXPECT_EQ(contents(kMoveOutFolder + "/a (2).txt"), "Dropbox/y");
}

TEST_F(MoveFromCloudTest, FreeNames)
{
    const QString folder = home.makeFolder("Taken");
    for (const char* name : {"a.txt", "a (1).txt", "notes"})
        home.writeFile(QStringLiteral("Taken/") + name, "x");
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(folder + "/dangling").constData()), 0);

    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a (2).txt"},
        {"notes", "notes (1)"},
        {"free.txt", "free.txt"},
        {"dangling", "dangling (1)"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(vt_Searcher::getPathThatsUnused(folder + "/" + name), folder + "/" + expected);
}

TEST_F(MoveFromCloudTest, MovesIntoTheFolderTheRequestNames)
{
    home.writeFile("Dropbox/Work/report.doc", "r");
    const QString target = home.makeFolder("Documents");

    const QJsonObject result = moveRequest(home.file("Dropbox/Work"), storageRoot, target);

    EXPECT_EQ(text(result, "message"), "Moved out of Dropbox");
    EXPECT_EQ(contents("Documents/Work/report.doc"), "r");
    EXPECT_FALSE(QFileInfo::exists(home.file("Dropbox/Work")));
    EXPECT_FALSE(QFileInfo::exists(home.file("Downloads")));
}

TEST_F(MoveFromCloudTest, FailuresAreReportedAndMoveNothing)
{
    struct Case
    {
        const char* name;
        QString source;
        QString destinationFolder;
        QString error;
    };
    home.writeFile("Dropbox/a.txt", "a");
    const Case cases[] = {
        {"missing source",
         home.file("Dropbox/gone.txt"),
         {},
         "Not removed from Dropbox, error was “gone.txt” couldn’t be moved: No such file or "
         "directory"},
        {"missing destination folder", home.file("Dropbox/a.txt"), home.file("Nowhere"),
         QStringLiteral("Not removed from Dropbox, error was “a.txt” couldn’t be moved to “%1”: "
                        "No such file or directory")
             .arg(home.file("Nowhere"))},
        {"no path", {}, {}, "Not removed from Dropbox, no path was given"},
        {"destination folder holding U+0000", home.file("Dropbox/a.txt"),
         home.file("Documents") + QChar(0) + "x",
         QStringLiteral("Not removed from Dropbox, error was “a.txt” couldn’t be moved to “%1”: "
                        "No such file or directory")
             .arg(home.file("Documents") + QChar(0) + "x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject result = moveRequest(c.source, storageRoot, c.destinationFolder);
        EXPECT_EQ(text(result, "error"), c.error);
        EXPECT_FALSE(result.contains("message"));
        EXPECT_EQ(contents("Dropbox/a.txt"), "a");
    }
}

// The system would see these paths only up to their U+0000, where they name the Dropbox
// folder or one of its required folders: they name nothing, and are refused as such.
TEST_F(MoveFromCloudTest, PathsHoldingNulAreRefusedAndMoveNothing)
{
    home.writeFile("Dropbox/Photos/p.jpg", "p");
    home.makeFolder("Dropbox/Public");
    const QChar nul(0);
    const QString sources[] = {dropbox + nul + "x", dropbox + "/Photos" + nul,
                               dropbox + "/Public" + nul, QString(nul),
                               dropbox + "/Photos/p.jpg" + nul};
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        const QJsonObject result = moveRequest(source, storageRoot);
        EXPECT_EQ(text(result, "error"), refusal(Rule::NotInDropbox).arg(source));
        EXPECT_FALSE(result.contains("message"));
    }
    EXPECT_EQ(contents("Dropbox/Photos/p.jpg"), "p");
    EXPECT_TRUE(QFileInfo(home.file("Dropbox/Public")).isDir());
    EXPECT_TRUE(QFileInfo(storageRoot).isDir());
    EXPECT_FALSE(QFileInfo::exists(home.file("Downloads")));
}

struct LinkCase
{
    const char* source; // below the home folder
    Rule rule;
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.source;
}

// Links inside the Dropbox folder: the rules judge the item the path reaches, with the
// links on the way resolved; a link that is the item itself is moved as a link.
class MoveThroughLinksTest : public ActionsFixture, public ::testing::WithParamInterface<LinkCase>
{
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        home.writeFile("Documents/thesis.txt", "thesis");
        home.writeFile("Dropbox/Work/w.txt", "work");
        home.writeFile("Dropbox/Apps/vantree/data.vtrdata/sessions/s.json", "{}");
        link("Dropbox/doclink", home.file("Documents"));
        link("Dropbox/datalink", storageRoot + "/data.vtrdata");
        link("Dropbox/homelink", home.path());
        link("Dropbox/worklink", "Work");
    }

    void link(const char* relative, const QString& target)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                            QFile::encodeName(home.file(relative)).constData()),
                  0);
    }
};

TEST_P(MoveThroughLinksTest, JudgesTheItemTheLinksLeadTo)
{
    const LinkCase& c = GetParam();
    const QString source = home.file(c.source);
    const bool sourceIsLink = QFileInfo(source).isSymLink();

    const QJsonObject result = moveRequest(source, storageRoot);

    if (c.rule == Rule::Moved) {
        EXPECT_EQ(text(result, "message"), "Moved out of Dropbox");
        EXPECT_FALSE(QFileInfo(source).exists() || QFileInfo(source).isSymLink());
        const QString name = QFileInfo(source).fileName();
        EXPECT_EQ(entries(kMoveOutFolder), QStringList{name});
        EXPECT_EQ(QFileInfo(home.file(kMoveOutFolder + "/" + name)).isSymLink(), sourceIsLink);
    } else {
        EXPECT_EQ(text(result, "error"), refusal(c.rule).arg(source));
        EXPECT_FALSE(QFileInfo::exists(home.file("Downloads/From Dropbox")));
    }
    // Whatever was asked, nothing outside the Dropbox folder or in the data folder moved.
    EXPECT_EQ(contents("Documents/thesis.txt"), "thesis");
    EXPECT_EQ(contents("Dropbox/Apps/vantree/data.vtrdata/sessions/s.json"), "{}");
}

INSTANTIATE_TEST_SUITE_P(
    Links, MoveThroughLinksTest,
    ::testing::Values(LinkCase{"Dropbox/doclink/thesis.txt", Rule::NotInDropbox},
                      LinkCase{"Dropbox/datalink/sessions", Rule::RequiredForVantree},
                      LinkCase{"Dropbox/homelink/Dropbox", Rule::DropboxFolder},
                      LinkCase{"Dropbox/homelink/Documents/thesis.txt", Rule::NotInDropbox},
                      LinkCase{"Dropbox/worklink/w.txt", Rule::Moved},
                      LinkCase{"Dropbox/doclink", Rule::Moved}));

TEST(MoveWithoutDropboxFolder, EverySourceIsRefusedAsNotInTheDropboxFolder)
{
    TempHome home;
    const QString storageRoot = home.makeFolder("Cloud/Apps/vantree");
    const QString item = home.writeFile("Cloud/a.txt", "a");

    for (const QString& source : QStringList{item, storageRoot + "/uploads/b.txt", "/"}) {
        SCOPED_TRACE(source.toStdString());
        const QJsonObject result = moveRequest(source, storageRoot);
        EXPECT_EQ(result.value("error").toString(),
                  QStringLiteral("%1 is not in your Dropbox folder").arg(source));
    }
    EXPECT_EQ(moveRequest(QString(), storageRoot).value("error").toString(),
              "Not removed from Dropbox, no path was given");
    EXPECT_TRUE(QFileInfo::exists(item));
}

} // namespace
