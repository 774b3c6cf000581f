// The checksum of a file's contents that file links carry.
#pragma once

#include <QString>
#include <QUrl>

class vt_Checksum
{
public:
    // The standard CRC-32 (the zlib and PNG variant) of the whole file as 8 lower-case
    // hexadecimal digits, read in chunks of 1 MiB; "" when the item is not a regular file or
    // cannot be opened for reading.
    static QString crc32(const QUrl& fileUrl);
};
