#include "platform/notifications/NotificationCenter.h"
#include "service/ServiceNotifications.h"
#include "service/vt_Searcher.h"
#include "tests/support/TempHome.h"
#include "utils/Clock.h"

#include <gtest/gtest.h>

namespace {

// A storage root with one session file, a clock the test moves by hand, and a count of
// "UserCameOnline" notifications.
class SessionActivity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts far from any moment an earlier test of this process recorded.
        static int testsSoFar = 0;
        m_now = 4.0e9 + 1.0e6 * ++testsSoFar;
        Clock::setOverride([this] { return m_now.load(); });
        m_token = NotificationCenter::addObserver(QLatin1String(kUserCameOnlineNotification),
                                                  [this](const QString&, const void* object) {
                                                      EXPECT_EQ(object, searcherClassObject());
                                                      ++m_cameOnline;
                                                  });
        m_root = m_home.makeFolder(QStringLiteral("Dropbox/Apps/vantree"));
        m_home.makeFolder(QStringLiteral("Dropbox/Apps/vantree/data.vtrdata/sessions"));
    }
    void TearDown() override
    {
        NotificationCenter::removeObserver(m_token);
        Clock::setOverride({});
    }
    void addSession() const
    {
        m_home.writeFile(QStringLiteral("Dropbox/Apps/vantree/data.vtrdata/sessions/x.json"), "{}");
    }
    bool findsSession() const { return vt_Searcher::isUserActivelyUsingUs(m_root).has_value(); }

    TempHome m_home;
    QString m_root;
    std::atomic<double> m_now{0};
    std::atomic<int> m_cameOnline{0};
    int m_token = 0;
};

TEST_F(SessionActivity, AnnouncesASessionFoundAfterMoreThanTwentyQuietSeconds)
{
    EXPECT_EQ(vt_Searcher::statusString(), QStringLiteral("idle"));
    EXPECT_FALSE(findsSession()) << "no session file yet";
    EXPECT_EQ(m_cameOnline, 0);
    EXPECT_FALSE(vt_Searcher::sActive());

    addSession();
    EXPECT_TRUE(findsSession());
    EXPECT_EQ(m_cameOnline, 1);
    EXPECT_EQ(vt_Searcher::statusString(), QStringLiteral("active"));

    // Found again every 20 seconds: still the same visit.
    for (int step = 0; step < 3; ++step) {
        m_now = m_now + 20.0;
        EXPECT_TRUE(findsSession());
    }
    EXPECT_EQ(m_cameOnline, 1);

    // Just over 20 seconds without a finding: the user is back.
    m_now = m_now + 20.5;
    EXPECT_TRUE(findsSession());
    EXPECT_EQ(m_cameOnline, 2);
}

TEST_F(SessionActivity, StaysActiveForSixtySecondsAfterTheLastFinding)
{
    addSession();
    ASSERT_TRUE(findsSession());
    const double found = m_now;
    m_now = found + 60.0;
    EXPECT_TRUE(vt_Searcher::sActive());
    m_now = found + 60.5;
    EXPECT_FALSE(vt_Searcher::sActive());
    EXPECT_EQ(vt_Searcher::statusString(), QStringLiteral("idle"));
}

} // namespace
