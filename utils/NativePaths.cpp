#include "utils/NativePaths.h"

#include <fcntl.h>
#include <unistd.h>

namespace paths {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point of the valid UTF-8 sequence at the start of the bytes and its length, or a
// length of 0 when none starts there: no overlong forms, no surrogates, nothing beyond
// U+10FFFF.
struct Sequence
{
    char32_t codePoint = 0;
    size_t length = 0;
};

Sequence sequenceAt(std::string_view bytes, size_t at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (bytes.size() - at < length)
        return {};
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + i]);
        if (!isContinuation(byte))
            return {};
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {};
    return {codePoint, length};
}

void appendUtf8(QByteArray& bytes, char32_t codePoint)
{
    if (codePoint < 0x80) {
        bytes.append(char(codePoint));
    } else if (codePoint < 0x800) {
        bytes.append(char(0xC0 | (codePoint >> 6)));
        bytes.append(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        bytes.append(char(0xE0 | (codePoint >> 12)));
        bytes.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        bytes.append(char(0x80 | (codePoint & 0x3F)));
    } else {
        bytes.append(char(0xF0 | (codePoint >> 18)));
        bytes.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
        bytes.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        bytes.append(char(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

QString fromNative(std::string_view bytes)
{
    // Every byte gives at most one UTF-16 unit (a four-byte sequence gives two).
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype units = 0;
    for (size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            out[units++] = byte;
            ++at;
            continue;
        }
        const Sequence sequence = sequenceAt(bytes, at);
        if (sequence.length == 0) {
            out[units++] = char16_t(kEscapeBase + byte);
            ++at;
        } else if (sequence.codePoint < 0x10000) {
            out[units++] = char16_t(sequence.codePoint);
            at += sequence.length;
        } else {
            out[units++] = QChar::highSurrogate(sequence.codePoint);
            out[units++] = QChar::lowSurrogate(sequence.codePoint);
            at += sequence.length;
        }
    }
    text.truncate(units);
    return text;
}

std::optional<QByteArray> toNative(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    bool escaped = false;
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = path.at(i).unicode();
        if (unit == 0)
            return std::nullopt;
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 == size || !QChar::isLowSurrogate(path.at(i + 1).unicode()))
                return std::nullopt;
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, path.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            if (unit < kFirstEscape || unit > kLastEscape)
                return std::nullopt;
            bytes.append(char(unit - kEscapeBase));
            escaped = true;
        } else {
            appendUtf8(bytes, unit);
        }
    }
    // Escapes must stand for bytes that are no valid UTF-8: reading the bytes back gives
    // the same text exactly when they do.
    if (escaped && fromNative(std::string_view(bytes.constData(), size_t(bytes.size()))) != path)
        return std::nullopt;
    return bytes;
}

bool isNamePossible(const QString& path)
{
    return toNative(path).has_value();
}

ReachablePath::ReachablePath(const QString& path)
{
    const std::optional<QByteArray> native = toNative(path);
    if (!native)
        return;
    // Without escapes the text's UTF-8 is the name itself.
    if (*native == path.toUtf8()) {
        m_valid = true;
        m_path = path;
        return;
    }
    m_descriptor = ::open(native->constData(), O_PATH | O_CLOEXEC);
    m_valid = m_descriptor >= 0;
    if (m_valid)
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_descriptor);
}

ReachablePath::~ReachablePath()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace paths
