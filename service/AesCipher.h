// The request cipher: AES-256 in CBC mode with the protocol's fixed initialisation vector,
// through OpenSSL. A key text becomes the 32-byte key: its UTF-8 bytes when they are exactly
// 32 bytes long, else their SHA-256 digest.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace aes_cipher {

enum class Direction
{
    Encrypt,
    Decrypt
};

// A failure of the cipher, by name and reason.
struct CipherError
{
    const char* name;
    const char* reason;
};

struct CipherOutcome
{
    std::optional<QByteArray> data;   // the output, nothing on failure
    std::optional<CipherError> error; // set for the failures that have a name
};

// Runs AES-256-CBC over the input with the 32-byte key and 16-byte vector, with or without
// PKCS#7 padding.
CipherOutcome run(Direction direction, const QByteArray& key, const QByteArray& iv,
                  const QByteArray& input, bool padding);

// The 32-byte cipher key of a key text.
QByteArray cipherKey(const QString& keyText);

} // namespace aes_cipher

// The bytes encrypted (decrypted) with the key text, the fixed vector and PKCS#7 padding;
// nothing on failure, which is logged with its error name and reason.
std::optional<QByteArray> encryptWithString(const QByteArray& bytes, const QString& keyText);
std::optional<QByteArray> decryptWithString(const QByteArray& bytes, const QString& keyText);
