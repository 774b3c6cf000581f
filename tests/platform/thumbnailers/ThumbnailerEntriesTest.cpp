#include "platform/thumbnailers/ThumbnailerEntries.h"

#include "tests/support/TempHome.h"

#include <QMimeDatabase>
#include <gtest/gtest.h>

namespace {

using thumbnailers::Entry;

struct ParseCase
{
    const char* name;
    const char* contents;
    bool usable;
    const char* program = "";   // expected, when usable
    QStringList arguments = {}; // expected, when usable
    QStringList mimeTypes = {}; // expected, when usable
};

class ParseEntryTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseEntryTest, ReadsOnlyWellFormedEntriesWhoseProgramExists)
{
    const ParseCase& c = GetParam();
    const std::optional<Entry> entry =
        thumbnailers::parseEntry(QByteArray(c.contents), QStringLiteral("x.thumbnailer"));
    ASSERT_EQ(entry.has_value(), c.usable);
    if (!entry)
        return;
    EXPECT_EQ(entry->program, QLatin1String(c.program));
    EXPECT_EQ(entry->arguments, c.arguments);
    EXPECT_EQ(entry->mimeTypes, c.mimeTypes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParseEntryTest,
    ::testing::Values(
        ParseCase{"plain",
                  "[Thumbnailer Entry]\nTryExec=sh\nExec=/bin/sh -s %s %i %o\n"
                  "MimeType=image/heif;image/avif;\n",
                  true,
                  "/bin/sh",
                  {"-s", "%s", "%i", "%o"},
                  {"image/heif", "image/avif"}},
        // Aliases are stored under their canonical names; blanks, comments and other
        // groups are skipped, and so are localised and repeated keys.
        ParseCase{"aliasesAndNoise",
                  "# comment\n\n[Desktop Entry]\nExec=missing-program\n"
                  "[Thumbnailer Entry]\n Exec = /bin/sh %u \nExec=/bin/false\n"
                  "Exec[de]=/bin/false\nMimeType=image/x-bmp\n",
                  true,
                  "/bin/sh",
                  {"%u"},
                  {"image/bmp"}},
        ParseCase{"quotedWords",
                  R"([Thumbnailer Entry]
Exec=/bin/sh "two words" "a \\"quote\\"" pre"%i"post ""
MimeType=text/plain
)",
                  true,
                  "/bin/sh",
                  {"two words", "a \"quote\"", "pre%ipost", ""},
                  {"text/plain"}},
        ParseCase{"programFoundInPath",
                  "[Thumbnailer Entry]\nExec=sh %i\nMimeType=text/plain\n",
                  true,
                  "/usr/bin/sh",
                  {"%i"},
                  {"text/plain"}},
        ParseCase{"tryExecMissing",
                  "[Thumbnailer Entry]\nTryExec=no-such-program-here\nExec=/bin/sh\n"
                  "MimeType=text/plain\n",
                  false},
        ParseCase{"programMissing",
                  "[Thumbnailer Entry]\nExec=/no/such/program %i\nMimeType=text/plain\n", false},
        ParseCase{"relativeProgramPath",
                  "[Thumbnailer Entry]\nExec=bin/sh %i\nMimeType=text/plain\n", false},
        ParseCase{"notExecutable", "[Thumbnailer Entry]\nExec=/etc/passwd\nMimeType=text/plain\n",
                  false},
        ParseCase{"noGroup", "Exec=/bin/sh\nMimeType=text/plain\n", false},
        ParseCase{"otherGroupOnly", "[Desktop Entry]\nExec=/bin/sh\nMimeType=text/plain\n", false},
        ParseCase{"noExec", "[Thumbnailer Entry]\nMimeType=text/plain\n", false},
        ParseCase{"emptyExec", "[Thumbnailer Entry]\nExec=  \nMimeType=text/plain\n", false},
        ParseCase{"noMimeType", "[Thumbnailer Entry]\nExec=/bin/sh\n", false},
        ParseCase{"emptyMimeType", "[Thumbnailer Entry]\nExec=/bin/sh\nMimeType=;\n", false},
        ParseCase{"openQuote", "[Thumbnailer Entry]\nExec=/bin/sh \"%i %o\nMimeType=text/plain\n",
                  false},
        ParseCase{"unknownFieldCode",
                  "[Thumbnailer Entry]\nExec=/bin/sh %f %o\nMimeType=text/plain\n", false},
        ParseCase{"fieldCodeAtEnd", "[Thumbnailer Entry]\nExec=/bin/sh %o%\nMimeType=text/plain\n",
                  false},
        ParseCase{"lineWithoutValue",
                  "[Thumbnailer Entry]\nExec=/bin/sh\nMimeType=text/plain\ngarbage\n", false},
        ParseCase{"brokenGroupLine", "[Thumbnailer Entry\nExec=/bin/sh\nMimeType=text/plain\n",
                  false}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ExpandedArguments, ReplacesEachFieldCodeWhereverItStands)
{
    const Entry entry{QStringLiteral("x.thumbnailer"),
                      QStringLiteral("/bin/sh"),
                      {"-s", "%s", "--in=%i", "%u", "%o", "100%%", "%%i"},
                      {}};
    thumbnailers::Fields fields;
    fields.input = QStringLiteral("/input/a b.png");
    fields.output = QStringLiteral("/tmp/out.png");
    fields.uri = QStringLiteral("file:///input/a%20b.png");
    fields.size = 256;
    EXPECT_EQ(thumbnailers::expandedArguments(entry, fields),
              QStringList({"-s", "256", "--in=/input/a b.png", "file:///input/a%20b.png",
                           "/tmp/out.png", "100%", "%i"}));
}

struct FolderCase
{
    const char* name;
    const char* dataHome;
    const char* dataDirs;
    QStringList folders;
};

class FolderTest : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(FolderTest, SearchesTheDataHomeThenTheDataDirs)
{
    const FolderCase& c = GetParam();
    EXPECT_EQ(thumbnailers::thumbnailerFolders(QLatin1String(c.dataHome), QLatin1String(c.dataDirs),
                                               QStringLiteral("/home/u")),
              c.folders);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, FolderTest,
    ::testing::Values(
        FolderCase{"defaults",
                   "",
                   "",
                   {"/home/u/.local/share/thumbnailers", "/usr/local/share/thumbnailers",
                    "/usr/share/thumbnailers"}},
        FolderCase{"set",
                   "/d/home",
                   "/a:/b/",
                   {"/d/home/thumbnailers", "/a/thumbnailers", "/b/thumbnailers"}},
        FolderCase{"relativeAndEmptyIgnored", "relative", "::/a:rel:/a", {"/a/thumbnailers"}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

class InstalledEntriesTest : public ::testing::Test
{
protected:
    QString folder(const QString& name) const { return home.makeFolder(name); }
    void write(const QString& folder, const QString& name, const QString& program,
               const QString& types) const
    {
        home.writeFile(folder.mid(home.path().size() + 1) + QLatin1Char('/') + name,
                       QStringLiteral("[Thumbnailer Entry]\nExec=%1 %i %o\nMimeType=%2\n")
                           .arg(program, types)
                           .toUtf8());
    }

    TempHome home;
};

TEST_F(InstalledEntriesTest, EarlierFoldersHideTheSameFileNameAndOrderTheRest)
{
    const QString first = folder(QStringLiteral("first"));
    const QString second = folder(QStringLiteral("second"));
    // The first folder's b.thumbnailer hides the second's even though it is not usable.
    write(first, QStringLiteral("b.thumbnailer"), QStringLiteral("/no/such/program"),
          QStringLiteral("image/png"));
    write(second, QStringLiteral("b.thumbnailer"), QStringLiteral("/bin/sh"),
          QStringLiteral("image/png"));
    write(first, QStringLiteral("c.thumbnailer"), QStringLiteral("/bin/sh"),
          QStringLiteral("image/gif"));
    write(second, QStringLiteral("a.thumbnailer"), QStringLiteral("/bin/sh"),
          QStringLiteral("image/gif"));
    home.writeFile(QStringLiteral("first/notes.txt"), "[Thumbnailer Entry]\n");

    const QList<Entry> entries = thumbnailers::readEntries({first, second, folder("missing")});
    QStringList names;
    for (const Entry& entry : entries)
        names << entry.fileName;
    EXPECT_EQ(names, QStringList({"c.thumbnailer", "a.thumbnailer"}));
}

struct MatchCase
{
    const char* name;
    const char* itemType;
    const char* expected; // the entry's program's last argument, "" for none
};

class MatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(MatchTest, PrefersTheTypeItselfThenTheNearestParent)
{
    // Entries are told apart by their arguments.
    const auto entry = [](const char* tag, QStringList types) {
        return Entry{QString(), QStringLiteral("/bin/sh"), {QLatin1String(tag)}, types};
    };
    // The first entry takes a parent of C sources and comes first, yet C sources go to
    // their own entry.
    const QList<Entry> entries{
        entry("plain", {"text/plain"}),       entry("c", {"text/x-csrc"}),
        entry("bmp", {"image/bmp"}),          entry("first-heif", {"image/heif"}),
        entry("second-heif", {"image/heif"}),
    };
    const MatchCase& c = GetParam();
    const std::optional<Entry> found =
        thumbnailers::entryForType(entries, QMimeDatabase().mimeTypeForName(c.itemType));
    EXPECT_EQ(found ? found->arguments.last() : QString(), QLatin1String(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Types, MatchTest,
                         ::testing::Values(MatchCase{"ownType", "text/x-csrc", "c"},
                                           MatchCase{"parentOfCpp", "text/x-c++src", "c"},
                                           MatchCase{"parentType", "text/x-python", "plain"},
                                           MatchCase{"nearerAncestorFirst", "text/x-c++hdr", "c"},
                                           MatchCase{"aliasOfTheType", "image/x-MS-bmp", "bmp"},
                                           MatchCase{"firstOfTwo", "image/heif", "first-heif"},
                                           MatchCase{"noMatch", "application/zip", ""}),
                         [](const ::testing::TestParamInfo<MatchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
