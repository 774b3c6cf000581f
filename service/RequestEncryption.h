// The key string shared with the web application, the decryption of encrypted requests and
// the encryption of their results.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

class vt_Searcher;

namespace service {

// The key string (computer identifier, separator, password), or nothing when the password
// store cannot be read.
std::optional<QString> encryptionKey();
// Decrypts the operation's encrypted request in place.
void decryptRequest(vt_Searcher& operation);
// The text sent as result_encrypted for the result (or the raw bytes when given).
QString encryptResult(const QJsonObject& result, const std::optional<QByteArray>& rawData);

} // namespace service
