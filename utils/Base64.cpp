#include "utils/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Decoding table for the ASCII range: 0-63 for alphabet characters, kSkip for characters
// that are ignored wherever they stand (ASCII whitespace and "="), kInvalid for the rest.
constexpr std::uint8_t kSkip = 0xFE;
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 128> makeDecodeTable()
{
    std::array<std::uint8_t, 128> table{};
    for (auto& entry : table)
        entry = kInvalid;
    for (std::uint8_t value = 0; value < 64; ++value)
        table[static_cast<unsigned char>(kAlphabet[value])] = value;
    for (const char skipped : {' ', '\t', '\n', '\v', '\f', '\r', '='})
        table[static_cast<unsigned char>(skipped)] = kSkip;
    return table;
}

constexpr auto kDecodeTable = makeDecodeTable();

} // namespace

QString base64Encoding_URL_SAFE(const QByteArray& bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype length = bytes.size();
    QString text((length + 2) / 3 * 4, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());

    qsizetype i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = kAlphabet[(group >> 18) & 0x3F];
        *out++ = kAlphabet[(group >> 12) & 0x3F];
        *out++ = kAlphabet[(group >> 6) & 0x3F];
        *out++ = kAlphabet[group & 0x3F];
    }
    const qsizetype rest = length - i;
    if (rest > 0) {
        const std::uint32_t group = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
        *out++ = kAlphabet[(group >> 18) & 0x3F];
        *out++ = kAlphabet[(group >> 12) & 0x3F];
        *out++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
    return text;
}

std::optional<QByteArray> dataWithBase64EncodedString_URL_SAFE(const QString& text)
{
    if (text.isNull())
        return std::nullopt;

    QByteArray bytes(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* out = bytes.data();
    std::uint32_t group = 0;
    int collected = 0;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit >= 128)
            return std::nullopt;
        const std::uint8_t value = kDecodeTable[unit];
        if (value == kSkip)
            continue;
        if (value == kInvalid)
            return std::nullopt;
        group = (group << 6) | value;
        if (++collected == 4) {
            *out++ = char(group >> 16);
            *out++ = char(group >> 8);
            *out++ = char(group);
            group = 0;
            collected = 0;
        }
    }

    switch (collected) {
    case 1:
        return std::nullopt;
    case 2:
        *out++ = char(group >> 4);
        break;
    case 3:
        *out++ = char(group >> 10);
        *out++ = char(group >> 2);
        break;
    default:
        break;
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}
