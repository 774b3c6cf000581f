// The messages between the agent and its preview workers over one stream socket: a request
// carries the open file's descriptor (and a cache entry's) and what to read from it, a
// reply what was read. Each message is a fixed header (magic, version, kind, payload
// length) and a payload of fields; both sides read a header, check it and its length
// against their own limits, and only then read the payload.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace preview {

inline constexpr quint16 kProtocolVersion = 1;

// What a request asks for; a reply names the kind it answers.
enum class JobKind : quint8
{
    Thumbnail = 1,
    PdfFacts = 2,
    PdfText = 3,
    PhotoKeywords = 4,
    ImageSize = 5,
    ThemeIcon = 6, // the only kind without a file
};

// Most bytes of a request's payload (the worker's limit) and of a reply's (the agent's: a
// picture of the largest size the readers decode, and some room).
inline constexpr quint32 kMaxRequestPayload = 64 * 1024;
inline constexpr quint32 kMaxReplyPayload = 4 * 25'000'000 + 1024 * 1024;
// Most descriptors one request carries: the file, and a cache entry of its thumbnail.
inline constexpr int kMaxDescriptors = 2;

// CPU seconds a worker may use in its life (its RLIMIT_CPU, a backstop against work the
// wall-clock limit misses); the agent replaces a worker once it has used half of them, so
// that the limit never ends one in the middle of a job.
inline constexpr int kWorkerCpuSeconds = 120;

struct Header
{
    JobKind kind = JobKind::Thumbnail;
    quint32 payloadSize = 0;
};
inline constexpr int kHeaderSize = 12;

// The header's bytes.
QByteArray encodeHeader(const Header& header);
// The header the bytes spell, or none when they are not one of this version whose kind is
// known and whose payload is within maxPayload.
std::optional<Header> decodeHeader(const char* bytes, quint32 maxPayload);

// Appends fields to a payload.
class PayloadWriter
{
public:
    PayloadWriter& add(quint32 value);
    PayloadWriter& add(qint64 value);
    PayloadWriter& add(double value);
    PayloadWriter& add(bool value);
    // A length, then the bytes.
    PayloadWriter& add(const QByteArray& bytes);
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads fields from a payload, never beyond its end: a field that does not fit marks the
// reader failed, and every later field reads as zero or empty.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray& payload) : m_payload(payload) {}

    quint32 readUInt32();
    qint64 readInt64();
    double readDouble();
    bool readBool();
    QByteArray readBytes();
    // True while every field fitted.
    bool ok() const { return m_ok; }
    // True when every field fitted and the payload holds nothing more.
    bool atEnd() const { return m_ok && m_at == m_payload.size(); }

private:
    const char* take(qsizetype count);

    const QByteArray& m_payload;
    qsizetype m_at = 0;
    bool m_ok = true;
};

// Sends the header and payload in full on the socket, the descriptors with its first byte.
// False when the peer is gone or the socket fails.
bool sendMessage(int socket, const Header& header, const QByteArray& payload,
                 const std::vector<int>& descriptors = {});

} // namespace preview
