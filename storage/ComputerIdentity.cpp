// Computer identity: the platform UUID, the computer identifier kept in the user defaults,
// the names formed from them, random identifier texts and the computer name.
#include "platform/machine/MachineInfo.h"
#include "platform/random/SecureRandom.h"
#include "platform/settings/UserDefaults.h"
#include "storage/StorageLog.h"
#include "utils/Base64.h"
#include "utils/vt_FileUtils.h"
#include "utils/vt_SimpleUtils.h"

#include <QMutex>
#include <QUuid>

namespace {

// Serialises the making of the computer identifier across the whole process.
QMutex gIdentityMutex;

QString storedComputerID(const QString& key)
{
    return UserDefaults::value(key).toString();
}

} // namespace

QString vt_FileUtils::getPlatformUUID()
{
    // A function-local static is initialised exactly once, even with concurrent first callers.
    static const QString platformUUID = [] {
        if (const auto uuid = machine_info::platformUUID())
            return *uuid;
        qCInfo(lcStorage, "failed to get UUID, using computer name");
        return vt_SimpleUtils::computerName();
    }();
    return platformUUID;
}

QString vt_FileUtils::prefsKeyForComputerID()
{
    return QStringLiteral("ComputerUUID_") + getPlatformUUID();
}

QString vt_FileUtils::keyForComputerPassword()
{
    return QStringLiteral("computer_password_") + getPlatformUUID();
}

QString vt_FileUtils::getComputerUUID()
{
    const QString key = prefsKeyForComputerID();
    const QString stored = storedComputerID(key);
    if (!stored.isEmpty())
        return stored;
    {
        QMutexLocker lock(&gIdentityMutex);
        if (storedComputerID(key).isEmpty())
            UserDefaults::setValue(key, randomURLSafeString());
    }
    return storedComputerID(key);
}

QString vt_FileUtils::storedComputerUUID()
{
    return storedComputerID(prefsKeyForComputerID());
}

QString vt_FileUtils::randomURLSafeString()
{
    if (const auto bytes = randomDataOfLength(24))
        return base64Encoding_URL_SAFE(*bytes);
    // Never an identifier from an unfilled buffer: a fresh UUID text (only letters, digits
    // and "-", so it is as safe in file names and keys) takes its place.
    return UUIDString();
}

std::optional<QByteArray> vt_FileUtils::randomDataOfLength(int count)
{
    QByteArray bytes(qMax(count, 0), Qt::Uninitialized);
    int error = 0;
    if (!secure_random::fill(bytes.data(), size_t(bytes.size()), &error)) {
        qCInfo(lcStorage, "Unable to generate random bytes: %d", error);
        qCInfo(lcStorage, "did not make random string");
        return std::nullopt;
    }
    return bytes;
}

QString vt_FileUtils::UUIDString()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull()) {
        qCInfo(lcStorage, "uuid making failed!!!!");
        return QStringLiteral("UUID failed");
    }
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString vt_SimpleUtils::computerName()
{
    const QString name = machine_info::sharingComputerName();
    return name.isEmpty() ? QStringLiteral("Your Mac") : name;
}
