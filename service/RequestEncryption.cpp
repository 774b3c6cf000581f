// The key string shared with the web application, the decryption of encrypted requests and
// the encryption of their results. Nothing is cached: the password is read afresh at every
// use, so a changed password takes effect with the next request.
#include "service/RequestEncryption.h"

#include "platform/keychain/ls_Keychain.h"
#include "service/AesCipher.h"
#include "service/vt_Searcher.h"
#include "storage/ComputerIdentity.h"
#include "utils/AgentSettings.h"
#include "utils/Base64.h"
#include "utils/JsonFiles.h"

#include <QJsonDocument>

std::optional<QString> service::encryptionKey()
{
    const ls_Keychain::ReadResult password =
        ls_Keychain::stringForKey(storage::keyForComputerPassword());
    if (password.failed())
        return std::nullopt;
    return storage::getComputerUUID() + QLatin1String(protocol::kKeyStringSeparator) +
           password.textOrEmpty();
}

namespace {

// The JSON object inside an encrypted request, or nothing when any step fails.
std::optional<QJsonObject> decryptedContent(const QJsonObject& request)
{
    const QJsonValue encrypted = request.value(QLatin1String("encrypted_request"));
    if (!encrypted.isString())
        return std::nullopt;
    const std::optional<QByteArray> ciphertext =
        dataWithBase64EncodedString_URL_SAFE(encrypted.toString());
    if (!ciphertext)
        return std::nullopt;
    const std::optional<QString> key = service::encryptionKey();
    if (!key)
        return std::nullopt;
    const std::optional<QByteArray> plaintext = decryptWithString(*ciphertext, *key);
    if (!plaintext)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*plaintext);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

void service::decryptRequest(vt_Searcher& operation)
{
    QJsonObject request = operation.theRequest();
    const std::optional<QJsonObject> content = decryptedContent(request);
    if (!content) {
        request.insert(QLatin1String("request_decrypted_ok"), false);
        operation.setTheRequest(request);
        return;
    }
    for (auto member = content->begin(); member != content->end(); ++member)
        request.insert(member.key(), member.value());
    request.insert(QLatin1String("request_decrypted_ok"), true);
    request.insert(QLatin1String("encrypt_reply"), true);
    operation.setTheRequest(request);
}

QString service::encryptResult(const QJsonObject& result, const std::optional<QByteArray>& rawData)
{
    static const QString kFailed = QStringLiteral("failedencryption");
    const QByteArray plaintext = rawData ? *rawData : jsonfiles::JSONDataFromObj(result);
    const std::optional<QString> key = encryptionKey();
    if (!key)
        return kFailed;
    const std::optional<QByteArray> ciphertext = encryptWithString(plaintext, *key);
    if (!ciphertext)
        return kFailed;
    return base64Encoding_URL_SAFE(*ciphertext);
}
