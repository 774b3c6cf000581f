// The subject of a mail message file (.eml, or .emlx with its leading byte-count line),
// decoded from the header's MIME encoded-words.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace extractors {

// The decoded Subject header, or none when the file is unreadable or has no Subject.
std::optional<QString> mailSubject(const QByteArray& nativePath, bool followLinks);

// The subject found in the header block at the start of a message; emlx tells that a
// byte-count line precedes the headers.
std::optional<QString> subjectFromMessage(const QByteArray& message, bool emlx);

// A header value with its encoded-words (=?charset?Q?...?= and =?charset?B?...?=) decoded;
// text outside them is read as UTF-8, or as ISO-8859-1 when it is not valid UTF-8.
QString decodeHeaderValue(const QByteArray& value);

} // namespace extractors
