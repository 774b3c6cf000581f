// Computer identity: the platform UUID, the computer identifier kept in the user defaults,
// the names formed from them, random identifier texts and the computer name.
#include "storage/ComputerIdentity.h"

#include "platform/machine/MachineInfo.h"
#include "platform/random/SecureRandom.h"
#include "platform/settings/UserDefaults.h"
#include "storage/StorageLog.h"
#include "utils/Base64.h"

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

QString storage::getPlatformUUID()
{
    // A function-local static is initialised exactly once, even with concurrent first callers.
    static const QString platformUUID = [] {
        if (const auto uuid = machine_info::platformUUID())
            return *uuid;
        qCInfo(lcStorage, "failed to get UUID, using computer name");
        return storage::computerName();
    }();
    return platformUUID;
}

QString storage::prefsKeyForComputerID()
{
    return QStringLiteral("ComputerUUID_") + getPlatformUUID();
}

QString storage::keyForComputerPassword()
{
    return QStringLiteral("computer_password_") + getPlatformUUID();
}

QString storage::getComputerUUID()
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

QString storage::storedComputerUUID()
{
    return storedComputerID(prefsKeyForComputerID());
}

QString storage::randomURLSafeString()
{
    if (const auto bytes = randomDataOfLength(24))
        return base64Encoding_URL_SAFE(*bytes);
    // Never an identifier from an unfilled buffer: a fresh UUID text (only letters, digits
    // and "-", so it is as safe in file names and keys) takes its place.
    return UUIDString();
}

std::optional<QByteArray> storage::randomDataOfLength(int count)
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

QString storage::UUIDString()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull()) {
        qCInfo(lcStorage, "uuid making failed!!!!");
        return QStringLiteral("UUID failed");
    }
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString storage::computerName()
{
    const QString name = machine_info::sharingComputerName();
    return name.isEmpty() ? QStringLiteral("Your Mac") : name;
}
