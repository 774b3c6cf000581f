// Making links: component encoding, the ancestor rule, the checksum and the web link of real
// files and folders.
#include "links/LinkComponents.h"
#include "links/vt_Checksum.h"
#include "links/zep_Schema.h"
#include "tests/links/LinkFixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"
#include "utils/AgentSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace linktest;

TEST(LinkComponents, PercentEncodingKeepsOnlyThePathCharacters)
{
    const struct
    {
        QString component;
        QString encoded;
    } cases[] = {
        {QStringLiteral("My File.txt"), QStringLiteral("My%20File.txt")},
        {QStringLiteral("a#b?c"), QStringLiteral("a%23b%3Fc")},
        {QStringLiteral("12:30 notes"), QStringLiteral("12:30%20notes")},
        {QStringLiteral("100%;x"), QStringLiteral("100%25%3Bx")},
        {QStringLiteral("[x]{y}\"<>|^`\\"), QStringLiteral("%5Bx%5D%7By%7D%22%3C%3E%7C%5E%60%5C")},
        {QStringLiteral("caf\u00e9 \U0001F600"), QStringLiteral("caf%C3%A9%20%F0%9F%98%80")},
        {QStringLiteral("AZaz09!$&'()*+,-./:=_~@"), QStringLiteral("AZaz09!$&'()*+,-./:=_~@")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeplink::encodeComponent(c.component), c.encoded) << c.component.toStdString();
}

TEST(LinkComponents, AncestorsAreTheThreeFoldersAboveTheItemWithTheRootCountingAsOne)
{
    const struct
    {
        QString path;
        QStringList kept;
    } cases[] = {
        {QStringLiteral("/Users/me/Documents/Work/report.pdf"),
         {"me", "Documents", "Work", "report.pdf"}},
        {QStringLiteral("/Users/me/a.txt"), {"/", "Users", "me", "a.txt"}},
        {QStringLiteral("/Users/a.txt"), {"/", "Users", "a.txt"}},
        {QStringLiteral("/a.txt"), {"/", "a.txt"}},
        {QStringLiteral("/Users/me/Photos/"), {"/", "Users", "me", "Photos"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeplink::ancestorsAndName(c.path), c.kept) << c.path.toStdString();

    // Joined, a root ancestor shows as three separators in a row.
    QStringList components{QStringLiteral("p"), QStringLiteral("0"), QStringLiteral("00000000")};
    for (const QString& component : zeplink::ancestorsAndName(QStringLiteral("/Users/me/a.txt")))
        zep_Schema::addComponent(component, components);
    EXPECT_EQ(components.join(QLatin1Char('/')), QStringLiteral("p/0/00000000///Users/me/a.txt"));
}

TEST(Checksum, MatchesZlibAcrossChunkBoundaries)
{
    TempHome home;
    for (const qsizetype size :
         {qsizetype(0), qsizetype(1), qsizetype(1024 * 1024), qsizetype(3 * 1024 * 1024 + 17)}) {
        const QByteArray bytes = noise(size, quint32(size));
        const QString path = home.writeFile(QStringLiteral("data-%1.bin").arg(size), bytes);
        EXPECT_EQ(vt_Checksum::crc32(QUrl::fromLocalFile(path)), zlibCrc(bytes)) << size;
    }
    EXPECT_EQ(vt_Checksum::crc32(QUrl::fromLocalFile(home.writeFile("empty", {}))),
              QStringLiteral("00000000"));
}

TEST(Checksum, IsEmptyForWhatCannotBeReadAsAFile)
{
    TempHome home;
    const QString fifo = home.file(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = home.makeFolder(QStringLiteral("folder"));

    // A FIFO without a writer would block the reader for good.
    for (const QString& path : {fifo, folder, home.file(QStringLiteral("missing"))})
        EXPECT_EQ(vt_Checksum::crc32(QUrl::fromLocalFile(path)), QString()) << path.toStdString();

    if (geteuid() != 0) {
        const QString locked = home.writeFile(QStringLiteral("locked"), "x");
        ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
        EXPECT_EQ(vt_Checksum::crc32(QUrl::fromLocalFile(locked)), QString());
    }
}

TEST(LinkMaking, FileLinkCarriesSizeChecksumAncestorsAndEncodedName)
{
    TempHome home;
    LinkBase base;
    const QByteArray contents = noise(5000, 1);
    const QString path =
        home.writeFile(QStringLiteral("Documents/Work/My File #1?:.txt"), contents);
    const QString homeName = zeplink::encodeComponent(QFileInfo(home.path()).fileName());

    const QString expected = kLinkBase + QStringLiteral("/p/5000/") + zlibCrc(contents) +
                             QLatin1Char('/') + homeName +
                             QStringLiteral("/Documents/Work/My%20File%20%231%3F:.txt");
    const QUrl link = zep_Schema::zepURLFor(QUrl::fromLocalFile(path));
    EXPECT_EQ(link.toString(QUrl::FullyEncoded), expected);

    // The same link for a path that is relative or not clean.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    EXPECT_EQ(linkText(QStringLiteral("Documents/./Work/../Work/My File #1?:.txt")), expected);
    QDir::setCurrent(previous);
}

TEST(LinkMaking, EmptyFileHasSizeZeroAndTheChecksumOfNothing)
{
    TempHome home;
    LinkBase base;
    const QString path = home.writeFile(QStringLiteral("Work/Notes/empty.txt"), {});
    EXPECT_TRUE(linkText(path).startsWith(kLinkBase + QStringLiteral("/p/0/00000000/")));
    EXPECT_TRUE(linkText(path).endsWith(QStringLiteral("/Work/Notes/empty.txt")));
}

TEST(LinkMaking, FolderLinkCountsEveryDirectEntryHiddenOnesIncluded)
{
    TempHome home;
    LinkBase base;
    home.writeFile(QStringLiteral("Work/Photos/one.jpg"), "1");
    home.writeFile(QStringLiteral("Work/Photos/two.jpg"), "2");
    home.writeFile(QStringLiteral("Work/Photos/.hidden"), "one.jpg\n");
    home.writeFile(QStringLiteral("Work/Photos/deeper/three.jpg"), "3");
    const QString folder = home.file(QStringLiteral("Work/Photos"));

    EXPECT_EQ(zep_Schema::countFilesUnderFolder(QUrl::fromLocalFile(folder)), 4);
    const QString link = linkText(folder);
    EXPECT_TRUE(link.startsWith(kLinkBase + QStringLiteral("/f/4/FOLDER/"))) << link.toStdString();
    EXPECT_TRUE(link.endsWith(QStringLiteral("/Work/Photos"))) << link.toStdString();

    const QString empty = home.makeFolder(QStringLiteral("Empty"));
    EXPECT_TRUE(linkText(empty).startsWith(kLinkBase + QStringLiteral("/f/0/FOLDER/")));
    EXPECT_EQ(zep_Schema::countFilesUnderFolder(QUrl::fromLocalFile(home.file("nothing"))), 0);
}

TEST(LinkMaking, SymbolicLinksAreFollowedAndVanishedItemsGiveNoLink)
{
    TempHome home;
    LinkBase base;
    const QString target = home.writeFile(QStringLiteral("real/data.bin"), "abc");
    const QString alias = home.file(QStringLiteral("alias.bin"));
    ASSERT_TRUE(QFile::link(target, alias));
    const QString dangling = home.file(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("gone")), dangling));

    EXPECT_TRUE(linkText(alias).contains(QStringLiteral("/p/3/") + zlibCrc("abc") + '/'));
    EXPECT_TRUE(zep_Schema::zepURLFor(QUrl::fromLocalFile(dangling)).isEmpty());
    EXPECT_TRUE(zep_Schema::zepURLFor(QUrl::fromLocalFile(home.file("missing.txt"))).isEmpty());
    EXPECT_TRUE(zep_Schema::zepURLFor(QUrl(QStringLiteral("https://example.com/x"))).isEmpty());
    EXPECT_EQ(zep_Schema::fileSizeInBytes(QUrl::fromLocalFile(home.file("missing.txt"))), 0);
}

TEST(LinkMaking, NoLinkWhenTheServiceAddressMakesNoValidUrl)
{
    TempHome home;
    const QString path = home.writeFile(QStringLiteral("a.txt"), "a");
    AgentSettings::setLinkUrlOverride(QStringLiteral("not a url"));
    EXPECT_TRUE(zep_Schema::zepURLFor(QUrl::fromLocalFile(path)).isEmpty());
    AgentSettings::setLinkUrlOverride(QString());
}
