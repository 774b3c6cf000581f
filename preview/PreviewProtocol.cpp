#include "preview/PreviewProtocol.h"

#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace preview {

namespace {

constexpr char kMagic[4] = {'V', 'T', 'P', 'V'};

bool isKnownKind(quint8 kind)
{
    return kind >= quint8(JobKind::Thumbnail) && kind <= quint8(JobKind::ThemeIcon);
}

template <typename T> void appendBigEndian(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToBigEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

} // namespace

QByteArray encodeHeader(const Header& header)
{
    QByteArray bytes(kMagic, sizeof kMagic);
    appendBigEndian(bytes, kProtocolVersion);
    bytes.append(char(header.kind));
    bytes.append('\0');
    appendBigEndian(bytes, header.payloadSize);
    return bytes;
}

std::optional<Header> decodeHeader(const char* bytes, quint32 maxPayload)
{
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
        qFromBigEndian<quint16>(bytes + 4) != kProtocolVersion || !isKnownKind(quint8(bytes[6])) ||
        bytes[7] != 0)
        return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(bytes + 8);
    if (size > maxPayload)
        return std::nullopt;
    return Header{JobKind(quint8(bytes[6])), size};
}

PayloadWriter& PayloadWriter::add(quint32 value)
{
    appendBigEndian(m_bytes, value);
    return *this;
}

PayloadWriter& PayloadWriter::add(qint64 value)
{
    appendBigEndian(m_bytes, value);
    return *this;
}

PayloadWriter& PayloadWriter::add(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendBigEndian(m_bytes, bits);
    return *this;
}

PayloadWriter& PayloadWriter::add(bool value)
{
    m_bytes.append(value ? '\1' : '\0');
    return *this;
}

PayloadWriter& PayloadWriter::add(const QByteArray& bytes)
{
    add(quint32(bytes.size()));
    m_bytes.append(bytes);
    return *this;
}

const char* PayloadReader::take(qsizetype count)
{
    if (!m_ok || count > m_payload.size() - m_at) {
        m_ok = false;
        return nullptr;
    }
    const char* at = m_payload.constData() + m_at;
    m_at += count;
    return at;
}

quint32 PayloadReader::readUInt32()
{
    const char* at = take(4);
    return at ? qFromBigEndian<quint32>(at) : 0;
}

qint64 PayloadReader::readInt64()
{
    const char* at = take(8);
    return at ? qFromBigEndian<qint64>(at) : 0;
}

double PayloadReader::readDouble()
{
    const char* at = take(8);
    if (!at)
        return 0;
    const quint64 bits = qFromBigEndian<quint64>(at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool PayloadReader::readBool()
{
    const char* at = take(1);
    if (at && *at != 0 && *at != 1)
        m_ok = false;
    return m_ok && at && *at == 1;
}

QByteArray PayloadReader::readBytes()
{
    const quint32 size = readUInt32();
    const char* at = take(qsizetype(size));
    return at ? QByteArray(at, qsizetype(size)) : QByteArray();
}

bool sendMessage(int socket, const Header& header, const QByteArray& payload,
                 const std::vector<int>& descriptors)
{
    const QByteArray message = encodeHeader(header) + payload;
    qsizetype sent = 0;
    while (sent < message.size()) {
        iovec part = {const_cast<char*>(message.constData()) + sent, size_t(message.size() - sent)};
        msghdr envelope = {};
        envelope.msg_iov = &part;
        envelope.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
        if (sent == 0 && !descriptors.empty()) {
            if (descriptors.size() > size_t(kMaxDescriptors))
                return false;
            const size_t length = sizeof(int) * descriptors.size();
            envelope.msg_control = control;
            envelope.msg_controllen = CMSG_SPACE(length);
            cmsghdr* entry = CMSG_FIRSTHDR(&envelope);
            entry->cmsg_level = SOL_SOCKET;
            entry->cmsg_type = SCM_RIGHTS;
            entry->cmsg_len = CMSG_LEN(length);
            std::memcpy(CMSG_DATA(entry), descriptors.data(), length);
        }
        // No SIGPIPE when the peer has gone: the caller learns it from the result.
        const ssize_t count = ::sendmsg(socket, &envelope, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        sent += count;
    }
    return true;
}

} // namespace preview
