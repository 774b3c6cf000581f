#include "service/RequestLogText.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QJsonObject parsed(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

TEST(RequestLogText, HidesThePasswordProofAndTheEncryptedPayload)
{
    const QJsonObject request{{"request_type", "search"},
                              {"os_session", "s1"},
                              {"pword_hash", "9f86d081884c7d659a2feaa0c55ad015"},
                              {"encrypted_request", "c2VjcmV0"}};
    const QString text = requestTextForLog(request);
    EXPECT_FALSE(text.contains(QLatin1String("9f86d081")));
    EXPECT_FALSE(text.contains(QLatin1String("c2VjcmV0")));
    EXPECT_EQ(parsed(text), (QJsonObject{{"request_type", "search"},
                                         {"os_session", "s1"},
                                         {"pword_hash", "<redacted>"},
                                         {"encrypted_request", "<redacted>"}}));
}

TEST(RequestLogText, LeavesRequestsWithoutSecretsAsTheyAre)
{
    const QJsonObject request{{"request_type", "thumb"}, {"path", ".0.64.64.png"}, {"n", 3}};
    EXPECT_EQ(parsed(requestTextForLog(request)), request);
    EXPECT_EQ(requestTextForLog({}), QStringLiteral("{}"));
}

} // namespace
