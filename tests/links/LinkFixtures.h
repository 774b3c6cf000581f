// Helpers of the link tests: a fixed link service address, reproducible file contents and
// the web link or zep URL of an item.
#pragma once

#include <QByteArray>
#include <QString>

namespace linktest {

// The link service address the helpers set while they make a link.
extern const QString kLinkBase;

// Points the link web service at kLinkBase while the object lives.
class LinkBase
{
public:
    LinkBase();
    ~LinkBase();
};

// size bytes of noise, the same for the same seed.
QByteArray noise(qsizetype size, quint32 seed = 0);

// The zlib CRC-32 of the bytes as 8 lower-case hexadecimal digits.
QString zlibCrc(const QByteArray& bytes);

// The web link of the item at the path as text ("" when none).
QString linkText(const QString& path);

// The zep URL with the components of the item's web link.
QString zepUrlOf(const QString& path);

} // namespace linktest
