// Small class-level helpers: digests, the computer name, item sizes and byte-count texts.
// Each member forwards to the operation of the same name declared, with what it does, in
// the header named beside it (storage/vt_SimpleUtils.cpp).
#pragma once

#include <QString>
#include <QtGlobal>

class vt_SimpleUtils
{
public:
    // utils/Digest.h
    static QString sha256Hex(const QString& text);
    // storage/ComputerIdentity.h
    static QString computerName();
    // actions/ItemSize.h
    static quint64 sizeOfItem(const QString& path, double maxTime, qint64* outCount,
                              bool* maxReached);
    static QString stringFromByteCount(double byteCount);
};
