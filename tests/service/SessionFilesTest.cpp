#include "service/vt_Searcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StorageFixtures.h"
#include "tests/support/TempHome.h"
#include "utils/Clock.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using storage_fixtures::setModificationAge;

namespace {

const QString kSessions = QStringLiteral("Dropbox/Apps/vantree/data.vtrdata/sessions/");

class SessionFiles : public ::testing::Test
{
protected:
    void SetUp() override { m_root = m_home.makeFolder(QStringLiteral("Dropbox/Apps/vantree")); }
    void TearDown() override { Clock::setOverride({}); }

    QString write(const QString& relative, const QByteArray& contents = "{}") const
    {
        return m_home.writeFile(kSessions + relative, contents);
    }
    QStringList sessionNames() const
    {
        const auto table = vt_Searcher::get_sessions(m_root, false);
        if (!table)
            return {};
        EXPECT_FALSE(table->isEmpty()) << "an empty listing must be no table at all";
        QStringList names = table->keys();
        names.sort();
        return names;
    }

    TempHome m_home;
    QString m_root;
};

struct ListingCase
{
    const char* label;
    QStringList files; // relative to the sessions folder
    QStringList sessions;
};

TEST_F(SessionFiles, ListsOnlyVisibleTopLevelJsonFiles)
{
    const ListingCase cases[] = {
        {"one session", {"x.json"}, {"x"}},
        {"last extension only", {"a.b.json"}, {"a.b"}},
        {"extension is case-sensitive", {"x.JSON", "y.Json"}, {}},
        {"hidden file", {".y.json"}, {}},
        {"listed in .hidden", {".hidden", "w.json", "v.json"}, {"v"}},
        {"inside a subfolder", {"sub/z.json"}, {}},
        {"other extensions", {"x.json.tmp", "x.txt", "json"}, {}},
        {"several", {"x.json", "s-2.json", "x.JSON", "notes.txt"}, {"s-2", "x"}},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(m_home.file(kSessions)).removeRecursively();
        for (const QString& file : c.files)
            write(file, file == QLatin1String(".hidden") ? "w.json\n" : "{}");
        EXPECT_EQ(sessionNames(), c.sessions);
    }
}

TEST_F(SessionFiles, OnlyRegularFilesAreSessions)
{
    write(QStringLiteral("live.json"));
    const QString target = m_home.writeFile(QStringLiteral("elsewhere/linked.json"), "{}");
    const auto entry = [this](const char* name) {
        return QFile::encodeName(m_home.file(kSessions + QLatin1String(name)));
    };
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), entry("linked.json").constData()),
              0);
    // Entries that are no sessions, though named like one.
    const char* const others[] = {"zero.json",   "random.json", "dangling.json",
                                  "folder.json", "d.json",      "pipe.json"};
    ASSERT_EQ(::symlink("/dev/zero", entry("zero.json").constData()), 0);
    ASSERT_EQ(::symlink("/dev/urandom", entry("random.json").constData()), 0);
    ASSERT_EQ(::symlink("absent", entry("dangling.json").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(m_home.file(QStringLiteral("elsewhere"))).constData(),
                        entry("folder.json").constData()),
              0);
    m_home.makeFolder(kSessions + QStringLiteral("d.json"));
    ASSERT_EQ(::mkfifo(entry("pipe.json").constData(), 0600), 0);

    EXPECT_EQ(sessionNames(), (QStringList{QStringLiteral("linked"), QStringLiteral("live")}));
    // They are neither read nor deleted by the stale-session check.
    vt_Searcher::eraseOldOSSessions(m_root);
    struct stat info;
    for (const char* other : others)
        EXPECT_EQ(::lstat(entry(other).constData(), &info), 0) << other;
}

TEST_F(SessionFiles, BeyondAThousandOnlyTheNewestCountAndTheCutIsLoggedOnce)
{
    // 1,003 sessions changed one second apart: the three changed longest ago do not count.
    const int count = 1003;
    for (int index = 0; index < count; ++index) {
        const QString path = write(QStringLiteral("s%1.json").arg(index, 4, 10, QLatin1Char('0')));
        setModificationAge(path, count - index);
    }
    LogCapture log;
    const QString line = QStringLiteral("1003 session files in %1: only the newest 1000 count")
                             .arg(m_home.file(kSessions).chopped(1));
    const QStringList names = sessionNames();
    EXPECT_EQ(names.size(), 1000);
    EXPECT_EQ(names.first(), QStringLiteral("s0003"));
    EXPECT_EQ(names.last(), QStringLiteral("s1002"));
    sessionNames();
    EXPECT_EQ(log.count(line), 1) << "listed every second, logged once";

    QFile::remove(m_home.file(kSessions + QStringLiteral("s1002.json")));
    QFile::remove(m_home.file(kSessions + QStringLiteral("s1001.json")));
    QFile::remove(m_home.file(kSessions + QStringLiteral("s1000.json")));
    EXPECT_EQ(sessionNames().size(), 1000);
    write(QStringLiteral("s1000.json"));
    write(QStringLiteral("s1001.json"));
    EXPECT_EQ(sessionNames().size(), 1000);
    EXPECT_EQ(log.messages().size(), 2) << "too many again: logged again";
}

TEST_F(SessionFiles, ACrowdedFolderIsRankedAgainWhenItChanges)
{
    for (int index = 0; index < 1003; ++index) {
        const QString path = write(QStringLiteral("s%1.json").arg(index, 4, 10, QLatin1Char('0')));
        setModificationAge(path, 1003 - index);
    }
    const QString folder = m_home.file(kSessions);
    const QString added = QStringLiteral("added");
    // A folder left alone for a while: its ranking may be reused.
    setModificationAge(folder, 10);
    EXPECT_FALSE(sessionNames().contains(added));

    write(added + QStringLiteral(".json"));
    QStringList names = sessionNames();
    EXPECT_TRUE(names.contains(added)) << "a new file is the newest session";
    EXPECT_EQ(names.size(), 1000);

    setModificationAge(folder, 20);
    EXPECT_TRUE(sessionNames().contains(added));
    QFile::remove(folder + added + QStringLiteral(".json"));
    names = sessionNames();
    EXPECT_FALSE(names.contains(added)) << "a removed file is no session";
    EXPECT_EQ(names.size(), 1000);
}

TEST_F(SessionFiles, TheStaleCheckJudgesSessionsBeyondTheThousandToo)
{
    const double now = 1700000000;
    Clock::setOverride([now] { return now; });
    const QByteArray fresh = "{\"date\": " + QByteArray::number(now, 'f', 0) + "}";
    for (int index = 0; index < 1000; ++index)
        write(QStringLiteral("fresh%1.json").arg(index), fresh);
    // Changed longest ago, so left out of the live sessions, and dated at the epoch.
    const QString stale = write(QStringLiteral("stale.json"), "{\"date\": 0}");
    setModificationAge(stale, 3600);

    vt_Searcher::eraseOldOSSessions(m_root);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(sessionNames().size(), 1000);
}

TEST_F(SessionFiles, EmptyOrMissingFolderGivesNoTable)
{
    EXPECT_FALSE(vt_Searcher::get_sessions(m_root, false).has_value()) << "missing folder";
    m_home.makeFolder(kSessions);
    EXPECT_FALSE(vt_Searcher::get_sessions(m_root, false).has_value()) << "empty folder";
    EXPECT_FALSE(vt_Searcher::get_sessions(QString(), false).has_value()) << "no root";
}

TEST_F(SessionFiles, EachSessionRecordsItsFileUrl)
{
    const QString path = write(QStringLiteral("web 1.json"));
    const auto table = vt_Searcher::get_sessions(m_root, false);
    ASSERT_TRUE(table.has_value());
    const QJsonObject record = table->value(QLatin1String("web 1")).toObject();
    EXPECT_EQ(record.keys(), QStringList{QStringLiteral("session_file_url")});
    EXPECT_EQ(QUrl(record.value(QLatin1String("session_file_url")).toString()).toLocalFile(), path);
}

struct StaleCase
{
    const char* name;
    QByteArray contents; // "%1" stands for now + offset
    double offset;
    bool kept;
};

TEST_F(SessionFiles, ErasesSessionsDatedMoreThan2000SecondsAway)
{
    const double now = 1700000000.25;
    Clock::setOverride([now] { return now; });
    const StaleCase cases[] = {
        {"fresh", "{\"date\": %1}", -5, true},
        {"2000 s old", "{\"date\": %1}", -2000, true},
        {"2001 s old", "{\"date\": %1}", -2001, false},
        {"2000 s ahead", "{\"date\": %1}", 2000, true},
        {"2001 s ahead", "{\"date\": %1}", 2001, false},
        {"numeric text", "{\"date\": \"%1\"}", -10, true},
        {"non-numeric text", "{\"date\": \"yesterday\"}", 0, false},
        {"no date", "{\"user\": \"u\"}", 0, false},
        {"array content", "[1, 2]", 0, false},
        {"not JSON", "date", 0, false},
        {"empty file", "", 0, false},
        // Not read, so without a usable date.
        {"over 1 MB", "{\"date\": %1, \"pad\": \"" + QByteArray(1024 * 1024, 'x') + "\"}", 0,
         false},
    };
    int index = 0;
    for (const StaleCase& c : cases) {
        const QString name = QStringLiteral("s%1").arg(index++);
        QByteArray contents = c.contents;
        contents.replace("%1", QByteArray::number(now + c.offset, 'f', 3));
        write(name + QStringLiteral(".json"), contents);
    }
    // Entries that are no session files are never touched, however old.
    const QString hidden = write(QStringLiteral(".old.json"), "{\"date\": 0}");
    const QString other = write(QStringLiteral("old.txt"), "{\"date\": 0}");

    vt_Searcher::eraseOldOSSessions(m_root);

    index = 0;
    for (const StaleCase& c : cases) {
        const QString name = QStringLiteral("s%1").arg(index++);
        EXPECT_EQ(QFile::exists(m_home.file(kSessions + name + QStringLiteral(".json"))), c.kept)
            << c.name;
    }
    EXPECT_TRUE(QFile::exists(hidden));
    EXPECT_TRUE(QFile::exists(other));
}

} // namespace
