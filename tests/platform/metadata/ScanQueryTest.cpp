#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/MDQuery.h"
#include "platform/workspace/MountTable.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDate = QString::fromLatin1(md::kMDItemContentModificationDate);

void writeFile(const QString& path, const QByteArray& contents = "x",
               const QDateTime& modified = QDateTime())
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
    file.flush();
    if (modified.isValid()) {
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// Runs the query below the folders and answers the hits' paths relative to base, in order.
QStringList run(const QString& query, const QStringList& scope, const QString& base,
                int maxCount = 0, bool newestFirst = false)
{
    std::unique_ptr<MDQuery> q = MDQuery::create(query, {kDate});
    EXPECT_TRUE(q) << query.toStdString();
    if (!q)
        return {};
    q->setSortOptionFlagsForAttribute(kDate, newestFirst);
    q->setSearchScope(scope);
    if (maxCount > 0)
        q->setMaxCount(maxCount);
    EXPECT_TRUE(q->execute());
    QStringList paths;
    for (int i = 0; i < q->resultCount(); ++i) {
        const QString path =
            q->resultAtIndex(i)->copyAttribute(QLatin1String(md::kMDItemPath)).toString();
        paths.append(QDir(base).relativeFilePath(path));
    }
    return paths;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class ScanQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("root"));
        ASSERT_TRUE(QDir().mkpath(m_root));
    }

    QString at(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(ScanQuery, FindsByNameAndTypeBelowTheScopeOnly)
{
    writeFile(at(QStringLiteral("Docs/abc report.txt")), "quarterly numbers");
    writeFile(at(QStringLiteral("Docs/Deep/er/ABcd.png")));
    writeFile(at(QStringLiteral("Docs/zzz.txt")), "nothing about ab here");
    writeFile(at(QStringLiteral(".cache/abc.txt")));
    writeFile(at(QStringLiteral("Docs/.abc-hidden.txt")));
    writeFile(m_dir.filePath(QStringLiteral("outside/abc outside.txt")));

    const QString nameQuery = QStringLiteral(
        "( kMDItemDisplayName == \"*ab*\"cd ) && (kMDItemSupportFileType != MDSystemFile)");
    EXPECT_EQ(sorted(run(nameQuery, {m_root}, m_root)),
              (QStringList{QStringLiteral("Docs/Deep/er/ABcd.png"),
                           QStringLiteral("Docs/abc report.txt")}));
    EXPECT_EQ(run(QStringLiteral("( kMDItemDisplayName == \"*ab*\"cd ) && "
                                 "( kMDItemContentTypeTree == \"public.image\" )"),
                  {m_root}, m_root),
              QStringList{QStringLiteral("Docs/Deep/er/ABcd.png")});
    EXPECT_EQ(
        run(QStringLiteral("( * == \"quarter*\"cdw || kMDItemTextContent == \"quarter*\"cdw )"),
            {m_root}, m_root),
        QStringList{QStringLiteral("Docs/abc report.txt")});
    // A folder is an item too; the scope folder itself is not.
    EXPECT_EQ(
        run(QStringLiteral("kMDItemContentTypeTree == \"public.folder\""), {at("Docs")}, m_root),
        (QStringList{QStringLiteral("Docs/Deep"), QStringLiteral("Docs/Deep/er")}));
}

TEST_F(ScanQuery, ExactNameWithCharactersOfTheQueryLanguage)
{
    writeFile(at(QStringLiteral("a\"b*\\c.txt")));
    writeFile(at(QStringLiteral("a\"bX\\c.txt")));
    writeFile(at(QStringLiteral("A\"B*\\C.txt")));
    EXPECT_EQ(run(QStringLiteral("kMDItemFSName == \"a\\\"b\\*\\\\c.txt\""), {m_root}, m_root),
              QStringList{QStringLiteral("a\"b*\\c.txt")});
}

TEST_F(ScanQuery, NeverFollowsSymbolicLinks)
{
    writeFile(m_dir.filePath(QStringLiteral("elsewhere/target.txt")));
    writeFile(at(QStringLiteral("real.txt")), "linked text");
    ASSERT_EQ(::symlink(QFile::encodeName(m_dir.filePath(QStringLiteral("elsewhere"))).constData(),
                        QFile::encodeName(at(QStringLiteral("folder-link"))).constData()),
              0);
    ASSERT_EQ(
        ::symlink("real.txt", QFile::encodeName(at(QStringLiteral("file-link.txt"))).constData()),
        0);
    // A link to its own folder would loop if it were followed.
    ASSERT_EQ(::symlink(".", QFile::encodeName(at(QStringLiteral("loop"))).constData()), 0);

    EXPECT_TRUE(run(QStringLiteral("kMDItemFSName == \"target*\""), {m_root}, m_root).isEmpty());
    // The links are items of their own, of the link type, with no content of their target.
    EXPECT_EQ(
        sorted(run(QStringLiteral("kMDItemContentType == \"public.symlink\""), {m_root}, m_root)),
        (QStringList{QStringLiteral("file-link.txt"), QStringLiteral("folder-link"),
                     QStringLiteral("loop")}));
    EXPECT_EQ(run(QStringLiteral("kMDItemTextContent == \"linked*\"cdw"), {m_root}, m_root),
              QStringList{QStringLiteral("real.txt")});
    // A scope that is itself a link is followed, as the caller named it.
    EXPECT_EQ(
        run(QStringLiteral("kMDItemFSName == \"target*\""), {at("folder-link")}, at("folder-link")),
        QStringList{QStringLiteral("target.txt")});
}

TEST_F(ScanQuery, SortsThenCapsAtTheMaximumCount)
{
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    // Written so that the walk meets them in no particular order of date.
    const struct
    {
        const char* name;
        int day;
    } files[] = {{"s/b/s3.txt", 3},
                 {"s/s1.txt", 1},
                 {"s/c/d/s5.txt", 5},
                 {"s/s4.txt", 4},
                 {"s/a/s2.txt", 2}};
    for (const auto& file : files)
        writeFile(at(QString::fromLatin1(file.name)), "x", base.addDays(file.day));

    const QString query = QStringLiteral("kMDItemFSName == \"s*.txt\"");
    EXPECT_EQ(run(query, {m_root}, at("s"), 0, false),
              (QStringList{QStringLiteral("s1.txt"), QStringLiteral("a/s2.txt"),
                           QStringLiteral("b/s3.txt"), QStringLiteral("s4.txt"),
                           QStringLiteral("c/d/s5.txt")}));
    EXPECT_EQ(run(query, {m_root}, at("s"), 2, true),
              (QStringList{QStringLiteral("c/d/s5.txt"), QStringLiteral("s4.txt")}));
    EXPECT_EQ(run(query, {m_root}, at("s"), 2, false),
              (QStringList{QStringLiteral("s1.txt"), QStringLiteral("a/s2.txt")}));
}

TEST_F(ScanQuery, CapKeepsTheBestOfManyHits)
{
    // More hits than the collector keeps between trims.
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 300; ++i)
        writeFile(at(QStringLiteral("many/f%1.txt").arg((i * 7919) % 300)), "x",
                  base.addSecs(((i * 7919) % 300) * 60));
    const QStringList newest =
        run(QStringLiteral("kMDItemFSName == \"f*\""), {m_root}, at("many"), 3, true);
    EXPECT_EQ(newest, (QStringList{QStringLiteral("f299.txt"), QStringLiteral("f298.txt"),
                                   QStringLiteral("f297.txt")}));
}

TEST_F(ScanQuery, MissingAndPseudoScopesGiveNothing)
{
    writeFile(at(QStringLiteral("file.txt")));
    EXPECT_TRUE(
        run(QStringLiteral("kMDItemFSName == \"*\""), {at("no-such-folder")}, m_root).isEmpty());
    EXPECT_TRUE(
        run(QStringLiteral("kMDItemFSName == \"*\""), {QStringLiteral("/proc")}, m_root).isEmpty());
    EXPECT_TRUE(
        run(QStringLiteral("kMDItemFSName == \"*\""), {QStringLiteral("/sys/kernel")}, m_root)
            .isEmpty());
    EXPECT_TRUE(run(QStringLiteral("kMDItemFSName == \"*\""), {at("file.txt")}, m_root).isEmpty());
    // A scope that is a link into a pseudo file system is not entered either.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), at(QStringLiteral("proc-link"))));
    EXPECT_TRUE(run(QStringLiteral("kMDItemFSName == \"*\""), {at("proc-link")}, m_root).isEmpty());
}

TEST_F(ScanQuery, OddNamesAndUnreadableFolders)
{
    // A name that is not UTF-8.
    const QByteArray odd = QFile::encodeName(m_root) + "/odd-\xff\xfe-name.txt";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    writeFile(at(QStringLiteral("locked/inside-odd.txt")));
    ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("locked"))).constData(), 0), 0);

    const QStringList hits = run(QStringLiteral("kMDItemFSName == \"*odd*\"c"), {m_root}, m_root);
    ::chmod(QFile::encodeName(at(QStringLiteral("locked"))).constData(), 0755);
    // QTemporaryDir cannot remove a name it cannot decode.
    ::unlink(odd.constData());
    // Its path carries the bytes that are no UTF-8 as escapes, so that it names the file.
    EXPECT_TRUE(hits.contains(QStringLiteral("odd-") + QChar(0xDCFF) + QChar(0xDCFE) +
                              QStringLiteral("-name.txt")))
        << hits.join(u',').toStdString();
    if (::geteuid() != 0) {
        EXPECT_FALSE(hits.contains(QStringLiteral("locked/inside-odd.txt")));
    }
}

TEST_F(ScanQuery, NameQueriesOpenNoFile)
{
    writeFile(at(QStringLiteral("plain/abacus.txt")), "text");
    writeFile(at(QStringLiteral("plain/label.pdf")), "%PDF-1.4");
    writeFile(at(QStringLiteral("plain/tab.png")), "png");
    writeFile(at(QStringLiteral("plain/other.txt")), "text");
    ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("plain/abacus.txt"))).constData(), 0), 0);

    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(::inotify_add_watch(watcher,
                                  QFile::encodeName(at(QStringLiteral("plain"))).constData(),
                                  IN_OPEN | IN_ACCESS),
              0);
    const QStringList hits = run(QStringLiteral("( kMDItemDisplayName == \"*ab*\"cd ) && "
                                                "(kMDItemSupportFileType != MDSystemFile)"),
                                 {m_root}, at("plain"), 600, true);
    EXPECT_EQ(sorted(hits), (QStringList{QStringLiteral("abacus.txt"), QStringLiteral("label.pdf"),
                                         QStringLiteral("tab.png")}));

    alignas(inotify_event) char buffer[4096];
    QStringList opened;
    for (ssize_t length; (length = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // The walker lists the folder itself; any other event is a file opened.
            if (!(event->mask & IN_ISDIR))
                opened.append(QString::fromUtf8(event->len ? event->name : "?"));
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();
}

TEST(DefaultScope, HomeAndMountedVolumesOtherThanTheRoot)
{
    TempHome home;
    QTemporaryDir volume;
    writeFile(home.file(QStringLiteral("Documents/scoped-home.txt")));
    writeFile(volume.filePath(QStringLiteral("scoped-volume.txt")));
    // "/" is left out; a volume inside the home folder is not scanned twice.
    workspace::setMountedLocalVolumesOverride([&] {
        return QStringList{QStringLiteral("/"), volume.path(),
                           home.file(QStringLiteral("Documents"))};
    });
    const QStringList hits =
        run(QStringLiteral("kMDItemFSName == \"scoped-*\""), {}, QStringLiteral("/"));
    workspace::setMountedLocalVolumesOverride({});
    EXPECT_EQ(sorted(hits),
              sorted(QStringList{
                  QDir(QStringLiteral("/"))
                      .relativeFilePath(home.file(QStringLiteral("Documents/scoped-home.txt"))),
                  QDir(QStringLiteral("/"))
                      .relativeFilePath(volume.filePath(QStringLiteral("scoped-volume.txt")))}));
}

} // namespace
