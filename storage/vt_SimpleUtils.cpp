// The members of vt_SimpleUtils, each forwarding to its subsystem.
#include "storage/vt_SimpleUtils.h"

#include "actions/ItemSize.h"
#include "storage/ComputerIdentity.h"
#include "utils/Digest.h"

QString vt_SimpleUtils::sha256Hex(const QString& text)
{
    return digest::sha256Hex(text);
}

QString vt_SimpleUtils::computerName()
{
    return storage::computerName();
}

quint64 vt_SimpleUtils::sizeOfItem(const QString& path, double maxTime, qint64* outCount,
                                   bool* maxReached)
{
    return actions::sizeOfItem(path, maxTime, outCount, maxReached);
}

QString vt_SimpleUtils::stringFromByteCount(double byteCount)
{
    return actions::stringFromByteCount(byteCount);
}
