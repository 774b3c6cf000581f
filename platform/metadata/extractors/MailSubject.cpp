#include "platform/metadata/extractors/MailSubject.h"

#include "platform/metadata/extractors/FileReading.h"

#include <QList>
#include <QStringDecoder>

namespace extractors {

namespace {

// The header block lies at the start; a subject further in than this is not looked for.
constexpr qint64 kHeaderLimit = 256 * 1024;

// Windows-1252 differs from ISO-8859-1 in 0x80 to 0x9F.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString utf8OrLatin1(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (!decoder.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString decodeCharset(const QByteArray& bytes, QByteArray charset)
{
    // RFC 2231 allows a language after "*" (utf-8*en).
    if (const qsizetype language = charset.indexOf('*'); language >= 0)
        charset.truncate(language);
    charset = charset.trimmed().toLower();
    if (charset == "utf-8" || charset == "utf8")
        return QString::fromUtf8(bytes);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" ||
        charset == "ascii")
        return QString::fromLatin1(bytes);
    if (charset == "windows-1252" || charset == "cp1252") {
        QString text;
        text.reserve(bytes.size());
        for (char byte : bytes) {
            const auto code = static_cast<unsigned char>(byte);
            text.append(code >= 0x80 && code < 0xA0 ? QChar(kWindows1252High[code - 0x80])
                                                    : QChar(code));
        }
        return text;
    }
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid())
        return decoder(bytes);
    return utf8OrLatin1(bytes);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray decodeQ(const QByteArray& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            bytes.append(' ');
        } else if (c == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            bytes.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return bytes;
}

// One encoded-word found at a position of a header value.
struct EncodedWord
{
    qsizetype end = 0;
    QByteArray charset;
    QByteArray bytes;
};

std::optional<EncodedWord> encodedWordAt(const QByteArray& value, qsizetype start)
{
    if (start + 1 >= value.size() || value[start] != '=' || value[start + 1] != '?')
        return std::nullopt;
    const qsizetype charsetEnd = value.indexOf('?', start + 2);
    if (charsetEnd < 0 || charsetEnd + 2 >= value.size() || value[charsetEnd + 2] != '?')
        return std::nullopt;
    const char encoding = value[charsetEnd + 1];
    const qsizetype textStart = charsetEnd + 3;
    const qsizetype textEnd = value.indexOf("?=", textStart);
    if (textEnd < 0)
        return std::nullopt;
    const QByteArray text = value.mid(textStart, textEnd - textStart);
    if (text.contains(' '))
        return std::nullopt;
    EncodedWord word;
    word.charset = value.mid(start + 2, charsetEnd - start - 2);
    if (word.charset.isEmpty())
        return std::nullopt;
    if (encoding == 'Q' || encoding == 'q')
        word.bytes = decodeQ(text);
    else if (encoding == 'B' || encoding == 'b')
        word.bytes = QByteArray::fromBase64(text);
    else
        return std::nullopt;
    word.end = textEnd + 2;
    return word;
}

} // namespace

QString decodeHeaderValue(const QByteArray& value)
{
    QString result;
    QByteArray plain;
    // Bytes of adjacent encoded-words in one charset are decoded together, since a
    // character may be split between two words.
    QByteArray pendingBytes;
    QByteArray pendingCharset;
    auto flushEncoded = [&] {
        if (!pendingCharset.isEmpty())
            result += decodeCharset(pendingBytes, pendingCharset);
        pendingBytes.clear();
        pendingCharset.clear();
    };
    auto flushPlain = [&] {
        result += utf8OrLatin1(plain);
        plain.clear();
    };
    qsizetype position = 0;
    while (position < value.size()) {
        if (const std::optional<EncodedWord> word = encodedWordAt(value, position)) {
            // White space between two encoded-words is not part of the text.
            if (!pendingCharset.isEmpty() && plain.trimmed().isEmpty())
                plain.clear();
            if (!plain.isEmpty()) {
                flushEncoded();
                flushPlain();
            }
            if (word->charset.toLower() != pendingCharset.toLower())
                flushEncoded();
            pendingCharset = word->charset;
            pendingBytes += word->bytes;
            position = word->end;
            continue;
        }
        plain.append(value[position]);
        ++position;
    }
    flushEncoded();
    flushPlain();
    return result;
}

std::optional<QString> subjectFromMessage(const QByteArray& message, bool emlx)
{
    QList<QByteArray> lines = message.split('\n');
    if (emlx && !lines.isEmpty())
        lines.removeFirst();
    QByteArray subject;
    bool inSubject = false;
    bool found = false;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        const bool continuation = line.startsWith(' ') || line.startsWith('\t');
        if (continuation) {
            if (inSubject)
                subject += line;
            continue;
        }
        if (found)
            break;
        inSubject = line.size() >= 8 && line.left(8).toLower() == "subject:";
        if (inSubject) {
            found = true;
            subject = line.mid(8);
        }
    }
    if (!found)
        return std::nullopt;
    return decodeHeaderValue(subject.trimmed()).trimmed();
}

std::optional<QString> mailSubject(const QByteArray& nativePath, bool followLinks)
{
    const std::optional<QByteArray> head = readRegularFile(nativePath, followLinks, kHeaderLimit);
    if (!head)
        return std::nullopt;
    return subjectFromMessage(*head, nativePath.toLower().endsWith(".emlx"));
}

} // namespace extractors
