#include "service/AesCipher.h"
#include "service/vt_Searcher.h"
#include "tests/service/ProtectionFixture.h"
#include "utils/Base64.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class RequestEncryption : public ProtectionTest
{
protected:
    static QString encryptedText(const QByteArray& plaintext, const QString& password)
    {
        return base64Encoding_URL_SAFE(*encryptWithString(plaintext, keyString(password)));
    }
    static QString encryptedObject(const QJsonObject& object, const QString& password)
    {
        return encryptedText(QJsonDocument(object).toJson(), password);
    }
    static QJsonObject decrypted(const QJsonObject& request)
    {
        vt_Searcher operation;
        operation.setTheRequest(request);
        operation.decryptRequest();
        return operation.theRequest();
    }
};

TEST_F(RequestEncryption, TheKeyStringJoinsIdentifierSeparatorAndPassword)
{
    const QString id = vt_FileUtils::getComputerUUID();
    EXPECT_EQ(vt_Searcher::encryptionKey(), id + QStringLiteral("~#~"));
    setPassword(QStringLiteral("pw"));
    EXPECT_EQ(vt_Searcher::encryptionKey(), id + QStringLiteral("~#~pw"));
    breakStore();
    EXPECT_EQ(vt_Searcher::encryptionKey(), std::nullopt);
}

TEST_F(RequestEncryption, MergesTheDecryptedRequest)
{
    setPassword(QStringLiteral("pw"));
    const QJsonObject inner{{"request_type", "search"},
                            {"os_session", "s1"},
                            {"search_dir", "/tmp"},
                            {"cache_key", "inner"}};
    const QString payload = encryptedObject(inner, QStringLiteral("pw"));
    const QJsonObject request = decrypted({{"request_type", "encrypted"},
                                           {"encrypted_request", payload},
                                           {"cache_key", "outer"},
                                           {"lifetime", 30}});

    EXPECT_EQ(request, (QJsonObject{{"request_type", "search"},
                                    {"os_session", "s1"},
                                    {"search_dir", "/tmp"},
                                    {"cache_key", "inner"},
                                    {"lifetime", 30},
                                    {"encrypted_request", payload},
                                    {"request_decrypted_ok", true},
                                    {"encrypt_reply", true}}));
}

TEST_F(RequestEncryption, AFailedDecryptionOnlyMarksTheRequest)
{
    setPassword(QStringLiteral("pw"));
    const struct
    {
        const char* name;
        QJsonValue encryptedRequest; // undefined: the member is missing
    } cases[] = {
        {"characters outside the alphabet",
         QString(encryptedObject({{"request_type", "search"}}, "pw")).replace(2, 1, "+")},
        {"another password", encryptedObject({{"request_type", "search"}}, "other")},
        {"a JSON array", encryptedText(QJsonDocument(QJsonArray{1, 2}).toJson(), "pw")},
        {"not JSON", encryptedText("request_type=search", "pw")},
        {"not whole cipher blocks", base64Encoding_URL_SAFE(QByteArray(20, 'x'))},
        {"not a text", 42},
        {"missing", QJsonValue::Undefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject request{{"request_type", "encrypted"}, {"os_session", "s1"}};
        if (!c.encryptedRequest.isUndefined())
            request.insert("encrypted_request", c.encryptedRequest);
        QJsonObject expected = request;
        expected.insert("request_decrypted_ok", false);
        EXPECT_EQ(decrypted(request), expected);
    }
}

// A store that cannot be read gives no key string; it never acts as the empty password.
TEST_F(RequestEncryption, AnUnreadableStoreFailsBothWays)
{
    const QString payload = encryptedObject({{"request_type", "search"}}, QString());
    breakStore();
    EXPECT_FALSE(decrypted({{"request_type", "encrypted"}, {"encrypted_request", payload}})
                     .value("request_decrypted_ok")
                     .toBool());
    EXPECT_EQ(vt_Searcher::encryptResult({{"a", 1}}, std::nullopt),
              QStringLiteral("failedencryption"));
}

TEST_F(RequestEncryption, EncryptsTheRawBytesOrTheIndentedResult)
{
    setPassword(QStringLiteral("pw"));
    const QJsonObject result{{"request_type", "thumb"}, {"path", "/x.png"}, {"n", 1}};
    const QByteArray image("\x89PNG\r\n\x1a\n rest of the image", 26);

    const struct
    {
        const char* name;
        std::optional<QByteArray> rawData;
        QByteArray plaintext;
    } cases[] = {
        {"raw bytes", image, image},
        {"no raw bytes", std::nullopt, QJsonDocument(result).toJson(QJsonDocument::Indented)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = vt_Searcher::encryptResult(result, c.rawData);
        EXPECT_EQ(text.size() % 4, 0);
        EXPECT_FALSE(text.contains('+') || text.contains('/'));
        const std::optional<QByteArray> ciphertext = dataWithBase64EncodedString_URL_SAFE(text);
        ASSERT_TRUE(ciphertext);
        EXPECT_EQ(decryptWithString(*ciphertext, keyString("pw")), c.plaintext);
    }
}

} // namespace
