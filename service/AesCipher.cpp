#include "service/AesCipher.h"

#include "service/ServiceLog.h"
#include "utils/AgentSettings.h"

#include <algorithm>
#include <new>
#include <openssl/err.h>
#include <openssl/evp.h>

namespace aes_cipher {
namespace {

constexpr int kKeyLength = 32;
constexpr int kBlockLength = 16;
// EVP takes int lengths: large inputs go through in pieces of this size.
constexpr qsizetype kChunkLength = 1 << 20;

const CipherError kNotImplemented{"FunctionNotImplementedException",
                                  "Function not implemented for the current algorithm."};
const CipherError kDecodeFailed{"DecryptionException.",
                                "Input data did not decode or decrypt properly."};
const CipherError kMisaligned{"InputAlignmentException", "Input size was not aligned properly. "};
const CipherError kNoMemory{"MemoryAllocationFailure.", "Memory allocation failure."};
const CipherError kIllegalParameter{"IllegalParameterValueException", "Illegal parameter value."};

CipherOutcome failure(const CipherError& error)
{
    return {std::nullopt, error};
}

// A failure the table has no name for: no data, no error, the library's reason logged.
CipherOutcome unnamedFailure()
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    qCWarning(lcService, "cipher failure: %s", text);
    return {};
}

struct CipherHandles
{
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();

    ~CipherHandles()
    {
        EVP_CIPHER_CTX_free(context);
        EVP_CIPHER_free(cipher);
    }
};

} // namespace

CipherOutcome run(Direction direction, const QByteArray& key, const QByteArray& iv,
                  const QByteArray& input, bool padding)
{
    ERR_clear_error();
    CipherHandles handles;
    if (!handles.cipher)
        return failure(kNotImplemented);
    if (!handles.context)
        return failure(kNoMemory);
    if (key.size() != kKeyLength || iv.size() != kBlockLength)
        return failure(kIllegalParameter);
    const bool encrypt = direction == Direction::Encrypt;
    if ((!encrypt || !padding) && input.size() % kBlockLength != 0)
        return failure(kMisaligned);
    if (!EVP_CipherInit_ex2(handles.context, handles.cipher,
                            reinterpret_cast<const unsigned char*>(key.constData()),
                            reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0,
                            nullptr) ||
        !EVP_CIPHER_CTX_set_padding(handles.context, padding ? 1 : 0))
        return failure(kIllegalParameter);

    QByteArray output;
    try {
        output.resize(input.size() + kBlockLength);
    } catch (const std::bad_alloc&) {
        return failure(kNoMemory);
    }
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    const auto* in = reinterpret_cast<const unsigned char*>(input.constData());
    qsizetype produced = 0;
    for (qsizetype offset = 0; offset < input.size(); offset += kChunkLength) {
        const int length = int(std::min(kChunkLength, input.size() - offset));
        int written = 0;
        if (!EVP_CipherUpdate(handles.context, out + produced, &written, in + offset, length))
            return unnamedFailure();
        produced += written;
    }
    int written = 0;
    if (!EVP_CipherFinal_ex(handles.context, out + produced, &written))
        return encrypt ? unnamedFailure() : failure(kDecodeFailed);
    output.truncate(produced + written);
    return {output, std::nullopt};
}

QByteArray cipherKey(const QString& keyText)
{
    const QByteArray bytes = keyText.toUtf8();
    if (bytes.size() == kKeyLength)
        return bytes;
    QByteArray digest(kKeyLength, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()),
               reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(), nullptr);
    return digest;
}

} // namespace aes_cipher

namespace {

std::optional<QByteArray> runWithKeyText(aes_cipher::Direction direction, const QByteArray& bytes,
                                         const QString& keyText)
{
    const aes_cipher::CipherOutcome outcome = aes_cipher::run(
        direction, aes_cipher::cipherKey(keyText), QByteArray(protocol::kCipherIV), bytes, true);
    if (outcome.error)
        qCWarning(lcService, "cipher error %s %s", outcome.error->name, outcome.error->reason);
    return outcome.data;
}

} // namespace

std::optional<QByteArray> encryptWithString(const QByteArray& bytes, const QString& keyText)
{
    return runWithKeyText(aes_cipher::Direction::Encrypt, bytes, keyText);
}

std::optional<QByteArray> decryptWithString(const QByteArray& bytes, const QString& keyText)
{
    return runWithKeyText(aes_cipher::Direction::Decrypt, bytes, keyText);
}
