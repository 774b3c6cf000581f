#include "service/vt_Searcher.h"
#include "tests/support/TempHome.h"
#include "utils/Clock.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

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

TEST_F(SessionFiles, AFolderNamedLikeASessionIsNoSession)
{
    m_home.makeFolder(kSessions + QStringLiteral("d.json"));
    EXPECT_FALSE(vt_Searcher::get_sessions(m_root, false).has_value());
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
