#include "platform/keychain/ls_Keychain.h"

#include "platform/keychain/SecretStore.h"
#include "platform/settings/UserDefaults.h"
#include "utils/Logging.h"

#include <QMutex>

namespace {

QMutex gMutex;

// The user default naming the store that the password was last saved in.
constexpr char kSavedInKey[] = "PasswordStore";

// What decides the store: the forced choice, the session bus, the store of the last save.
struct Inputs
{
    QString forcedStore;
    QString busAddress;
    QString savedIn;

    bool operator==(const Inputs&) const = default;

    static Inputs now()
    {
        return {qEnvironmentVariable("VANTREE_SECRET_STORE").trimmed().toLower(),
                qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                UserDefaults::value(QLatin1String(kSavedInKey)).toString()};
    }
};

// The store in use and what it was chosen from. Chosen again only when the inputs change.
struct Choice
{
    Inputs inputs;
    std::unique_ptr<SecretStore> store;
};

Choice& choice()
{
    static Choice current;
    return current;
}

std::unique_ptr<SecretStore> storeNamed(const QString& name)
{
    if (name == QLatin1String("file"))
        return makeFileSecretStore();
    if (name == QLatin1String("secret-service"))
        return makeSecretServiceStore();
    return nullptr;
}

std::unique_ptr<SecretStore> chooseStore(const Inputs& inputs)
{
    if (std::unique_ptr<SecretStore> forced = storeNamed(inputs.forcedStore))
        return forced;
    if (!inputs.forcedStore.isEmpty() && inputs.forcedStore != QLatin1String("auto"))
        qCWarning(lcPlatform,
                  "unknown VANTREE_SECRET_STORE value %s, choosing the store "
                  "automatically",
                  qUtf8Printable(inputs.forcedStore));
    // The store that holds the password stays in use even while it does not answer: a
    // password that cannot be read must never turn into no password in the other store.
    if (std::unique_ptr<SecretStore> saved = storeNamed(inputs.savedIn))
        return saved;
    return secretServiceAnswers() ? makeSecretServiceStore() : makeFileSecretStore();
}

// The store to use now. Call with gMutex held.
SecretStore& currentStore()
{
    Choice& current = choice();
    const Inputs inputs = Inputs::now();
    if (!current.store || !(current.inputs == inputs)) {
        std::unique_ptr<SecretStore> chosen = chooseStore(inputs);
        // A save that only recorded the store in use is no new choice to log.
        if (!current.store || chosen->description() != current.store->description())
            qCInfo(lcPlatform, "%s", qUtf8Printable(chosen->description()));
        current.store = std::move(chosen);
        current.inputs = inputs;
    }
    return *current.store;
}

} // namespace

bool ls_Keychain::setString(const QString& text, const QString& forKey)
{
    QMutexLocker lock(&gMutex);
    QString error;
    SecretStore& store = currentStore();
    if (store.write(forKey, text, error)) {
        if (UserDefaults::value(QLatin1String(kSavedInKey)).toString() != store.name())
            UserDefaults::setValue(QLatin1String(kSavedInKey), store.name());
        return true;
    }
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
