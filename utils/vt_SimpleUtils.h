// Small class-level helpers: digests, the computer name, item sizes and byte-count texts.
#pragma once

#include <QString>
#include <QtGlobal>

class vt_SimpleUtils
{
public:
    // 64 lower-case hexadecimal digits of the SHA-256 digest of the text's UTF-8 bytes
    // (implemented in utils/Digest.cpp).
    static QString sha256Hex(const QString& text);

    // The computer's name; "Your Mac" when it is empty or unreadable
    // (utils/ComputerIdentity.cpp).
    static QString computerName();

    // Total size in bytes of the item at path, walking folders for at most maxTime seconds
    // (10 when 0); outCount and maxReached may be null (actions/ItemSize.cpp).
    static quint64 sizeOfItem(const QString& path, double maxTime, qint64* outCount,
                              bool* maxReached);

    // A byte count as text in powers of 1000: "0", "0.5 KB", "12 KB", "1.5 MB", "26 MB",
    // "3.2 GB" (actions/ItemSize.cpp).
    static QString stringFromByteCount(double byteCount);
};
