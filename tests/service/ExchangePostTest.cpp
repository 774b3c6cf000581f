#include "service/Exchange.h"
#include "service/vt_Searcher.h"
#include "storage/vt_FileUtils.h"
#include "tests/support/TempHome.h"
#include "utils/AgentSettings.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

class ExchangePostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VANTREE_SECRET_STORE", "file");
        AgentSettings::setServerUrlOverride(QStringLiteral("https://requests.example/api"));
    }
    void TearDown() override
    {
        AgentSettings::setServerUrlOverride(QString());
        qunsetenv("VANTREE_SECRET_STORE");
    }

    static QMap<QString, QString> fieldsOf(const ExchangePost& post)
    {
        QMap<QString, QString> fields;
        for (const auto& [key, value] : post.fields) {
            EXPECT_FALSE(fields.contains(key)) << "field sent twice: " << key.toStdString();
            fields.insert(key, value);
        }
        return fields;
    }
    static QString envelope(const QJsonValue& value)
    {
        return vt_FileUtils::base64URLSafeZlibJSON(value).value_or(QString());
    }

    TempHome m_home;
    const QStringList m_sessions{QStringLiteral("s1"), QStringLiteral("s2")};
};

TEST_F(ExchangePostTest, APollCarriesTheComputerAndItsSessionsOnly)
{
    const ExchangePost post = exchangePostFor(std::nullopt, m_sessions, std::nullopt);
    EXPECT_EQ(post.url, QUrl(QStringLiteral("https://requests.example/api/result")));
    const auto fields = fieldsOf(post);
    EXPECT_EQ(fields.keys(), QStringList({"computer_id", "os_sessions"}));
    EXPECT_EQ(fields.value("computer_id"), vt_FileUtils::getComputerUUID());
    EXPECT_EQ(fields.value("os_sessions"), envelope(QJsonArray{"s1", "s2"}));
}

TEST_F(ExchangePostTest, APlainResultGoesInAnEnvelope)
{
    // Keys of an encrypted reply are not copied when the result is sent in the clear.
    const QJsonObject result{{"request_type", "search"},
                             {"results", QJsonArray{1, 2}},
                             {"encrypt_reply", false},
                             {"cache_key", "c1"}};
    const ExchangePost post = exchangePostFor(result, m_sessions, std::nullopt);
    EXPECT_EQ(post.url.path(), QStringLiteral("/api/result"));
    const auto fields = fieldsOf(post);
    EXPECT_EQ(fields.keys(), QStringList({"computer_id", "os_sessions", "result"}));
    EXPECT_EQ(fields.value("result"), envelope(result));
}

struct EncryptedCase
{
    const char* label;
    QJsonObject extra;
    QMap<QString, QString> copied;
};

TEST_F(ExchangePostTest, AnEncryptedResultGoesToItsOwnEndpointWithItsCacheKeys)
{
    const EncryptedCase cases[] = {
        {"text and whole number",
         {{"cache_key", "c1"}, {"lifetime", 3600}},
         {{"cache_key", "c1"}, {"lifetime", "3600"}}},
        {"fraction and text",
         {{"cache_key", 17}, {"lifetime", 1.5}},
         {{"cache_key", "17"}, {"lifetime", "1.5"}}},
        {"lifetime as text", {{"lifetime", "1 day"}}, {{"lifetime", "1 day"}}},
        {"neither", {}, {}},
    };
    for (const EncryptedCase& c : cases) {
        SCOPED_TRACE(c.label);
        QJsonObject result{{"request_type", "thumb"}, {"encrypt_reply", true}};
        for (auto member = c.extra.begin(); member != c.extra.end(); ++member)
            result.insert(member.key(), member.value());
        const QByteArray picture("\x89PNG raw bytes", 14);
        const ExchangePost post = exchangePostFor(result, m_sessions, picture);

        EXPECT_EQ(post.url, QUrl(QStringLiteral("https://requests.example/api/result_encrypted")));
        auto fields = fieldsOf(post);
        EXPECT_FALSE(fields.contains("result"));
        // The picture is what gets encrypted, not the result's JSON.
        const QString encrypted = fields.take("result_encrypted");
        EXPECT_EQ(encrypted, vt_Searcher::encryptResult(result, picture));
        EXPECT_NE(encrypted, vt_Searcher::encryptResult(result, std::nullopt));
        EXPECT_NE(encrypted, QStringLiteral("failedencryption"));
        EXPECT_EQ(fields.take("computer_id"), vt_FileUtils::getComputerUUID());
        EXPECT_EQ(fields.take("os_sessions"), envelope(QJsonArray{"s1", "s2"}));
        EXPECT_EQ(fields, c.copied);
    }
}

TEST_F(ExchangePostTest, OnlyATrueDontPostKeepsAResultBack)
{
    EXPECT_TRUE(isNeverPosted(QJsonObject{{"dont_post", true}}));
    EXPECT_TRUE(isNeverPosted(QJsonObject{{"dont_post", 1}}));
    EXPECT_FALSE(isNeverPosted(QJsonObject{{"dont_post", false}}));
    EXPECT_FALSE(isNeverPosted(QJsonObject{{"request_type", "search"}}));
    EXPECT_FALSE(isNeverPosted(std::nullopt));
}

} // namespace
