#include "platform/keychain/ls_Keychain.h"

#include "platform/keychain/SecretStore.h"
#include "utils/Logging.h"

#include <QMutex>

namespace {

QMutex gMutex;

// The store in use and what it was chosen from. Chosen again only when the environment
// that decides it changes, which only tests do; a running agent keeps its first choice.
struct Choice
{
    QString forcedStore;
    QString busAddress;
    std::unique_ptr<SecretStore> store;
};

Choice& choice()
{
    static Choice current;
    return current;
}

std::unique_ptr<SecretStore> chooseStore(const QString& forced)
{
    if (forced == QLatin1String("file"))
        return makeFileSecretStore();
    if (forced == QLatin1String("secret-service"))
        return makeSecretServiceStore();
    if (!forced.isEmpty() && forced != QLatin1String("auto"))
        qCWarning(lcPlatform,
                  "unknown VANTREE_SECRET_STORE value %s, choosing the store "
                  "automatically",
                  qUtf8Printable(forced));
    return secretServiceAnswers() ? makeSecretServiceStore() : makeFileSecretStore();
}

// The store to use now. Call with gMutex held.
SecretStore& currentStore()
{
    Choice& current = choice();
    const QString forced = qEnvironmentVariable("VANTREE_SECRET_STORE").trimmed().toLower();
    const QString busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!current.store || current.forcedStore != forced || current.busAddress != busAddress) {
        current.store = chooseStore(forced);
        current.forcedStore = forced;
        current.busAddress = busAddress;
        qCInfo(lcPlatform, "%s", qUtf8Printable(current.store->description()));
    }
    return *current.store;
}

} // namespace

bool ls_Keychain::setString(const QString& text, const QString& forKey)
{
    QMutexLocker lock(&gMutex);
    QString error;
    if (currentStore().write(forKey, text, error))
        return true;
    qCWarning(lcPlatform, "error setting password %s", qUtf8Printable(error));
    return false;
}

ls_Keychain::ReadResult ls_Keychain::stringForKey(const QString& key)
{
    QMutexLocker lock(&gMutex);
    QString error;
    ReadResult result = currentStore().read(key, error);
    if (result.failed())
        qCWarning(lcPlatform, "error getting password %s", qUtf8Printable(error));
    return result;
}

QString ls_Keychain::storeName()
{
    QMutexLocker lock(&gMutex);
    return currentStore().name();
}
