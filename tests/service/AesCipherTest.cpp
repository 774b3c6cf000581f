#include "service/AesCipher.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

using aes_cipher::Direction;

// CBC-AES256 of NIST SP 800-38A, F.2.5 (encrypt) and F.2.6 (decrypt): four blocks, no
// padding.
const QByteArray kNistKey =
    QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const QByteArray kNistIV = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray kNistPlaintext = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a"
                                                      "ae2d8a571e03ac9c9eb76fac45af8e51"
                                                      "30c81c46a35ce411e5fbc1191a0a52ef"
                                                      "f69f2445df4f9b17ad2b417be66c3710");
const QByteArray kNistCiphertext = QByteArray::fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
                                                       "9cfc4e967edb808d679f777bc6702c7d"
                                                       "39f23369a9d9bacfa530e26304231461"
                                                       "b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(AesCipher, MatchesTheNistVectorsBothWays)
{
    const auto encrypted =
        aes_cipher::run(Direction::Encrypt, kNistKey, kNistIV, kNistPlaintext, false);
    ASSERT_TRUE(encrypted.data);
    EXPECT_EQ(encrypted.data->toHex(), kNistCiphertext.toHex());

    const auto decrypted =
        aes_cipher::run(Direction::Decrypt, kNistKey, kNistIV, kNistCiphertext, false);
    ASSERT_TRUE(decrypted.data);
    EXPECT_EQ(decrypted.data->toHex(), kNistPlaintext.toHex());
}

TEST(AesCipher, PaddingAddsOneToSixteenBytes)
{
    const QString key = QStringLiteral("a key text longer than thirty-two bytes ~#~ pw");
    for (const auto& [plainSize, cipherSize] :
         {std::pair{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {100, 112}}) {
        SCOPED_TRACE(plainSize);
        const QByteArray plaintext(plainSize, 'x');
        const std::optional<QByteArray> ciphertext = encryptWithString(plaintext, key);
        ASSERT_TRUE(ciphertext);
        EXPECT_EQ(ciphertext->size(), cipherSize);
        EXPECT_EQ(decryptWithString(*ciphertext, key), plaintext);
    }
}

// With padding, the first blocks of the ciphertext are the unpadded cipher's; so the key
// derivation is seen through the NIST-checked block path.
TEST(AesCipher, TheKeyIsTheTextWhenItIsThirtyTwoBytesElseItsDigest)
{
    const QByteArray iv("VantreeAgentIV16");
    const QString exact = QStringLiteral("0123456789abcdef0123456789abcdef");
    // 32 characters but 33 UTF-8 bytes: the rule counts bytes.
    const QString wide = QStringLiteral("0123456789abcdef0123456789abcdeé");
    const QString longer = exact + QStringLiteral("~#~secret");
    const auto sha256 = [](const QString& text) {
        return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    };
    const struct
    {
        QString keyText;
        QByteArray expectedKey;
    } cases[] = {{exact, exact.toUtf8()}, {wide, sha256(wide)}, {longer, sha256(longer)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyText.toStdString());
        EXPECT_EQ(aes_cipher::cipherKey(c.keyText), c.expectedKey);
        const std::optional<QByteArray> ciphertext = encryptWithString(kNistPlaintext, c.keyText);
        ASSERT_TRUE(ciphertext);
        const auto blocks =
            aes_cipher::run(Direction::Encrypt, c.expectedKey, iv, kNistPlaintext, false);
        ASSERT_TRUE(blocks.data);
        EXPECT_EQ(ciphertext->left(kNistPlaintext.size()), *blocks.data);
    }
}

TEST(AesCipher, ReportsFailuresByName)
{
    const QByteArray goodKey = aes_cipher::cipherKey(QStringLiteral("key"));
    const QByteArray padded = *encryptWithString(QByteArray("some plaintext"), "key");
    const struct
    {
        const char* name;
        Direction direction;
        QByteArray key;
        QByteArray iv;
        QByteArray input;
        bool padding;
        const char* error;
    } cases[] = {
        {"ciphertext not whole blocks", Direction::Decrypt, goodKey, kNistIV, padded.left(15), true,
         "InputAlignmentException"},
        {"unpadded plaintext not whole blocks", Direction::Encrypt, goodKey, kNistIV,
         QByteArray(17, 'x'), false, "InputAlignmentException"},
        {"padding wrong after decryption", Direction::Decrypt,
         aes_cipher::cipherKey(QStringLiteral("another key")), QByteArray("VantreeAgentIV16"),
         padded, true, "DecryptionException."},
        {"empty ciphertext", Direction::Decrypt, goodKey, kNistIV, QByteArray(), true,
         "DecryptionException."},
        {"short key", Direction::Encrypt, goodKey.left(31), kNistIV, padded, true,
         "IllegalParameterValueException"},
        {"short vector", Direction::Encrypt, goodKey, kNistIV.left(8), padded, true,
         "IllegalParameterValueException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = aes_cipher::run(c.direction, c.key, c.iv, c.input, c.padding);
        EXPECT_FALSE(outcome.data);
        ASSERT_TRUE(outcome.error);
        EXPECT_STREQ(outcome.error->name, c.error);
    }
    EXPECT_FALSE(decryptWithString(padded, QStringLiteral("another key")));
    EXPECT_FALSE(decryptWithString(padded.left(15), QStringLiteral("key")));
}

} // namespace
