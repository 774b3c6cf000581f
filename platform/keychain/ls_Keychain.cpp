#include "platform/keychain/ls_Keychain.h"

#include "platform/keychain/FileSecretStore.h"
#include "platform/keychain/SecretServiceStore.h"
#include "platform/keychain/SecretStore.h"
#include "platform/settings/UserDefaults.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <atomic>
#include <mutex>

// This module's logging category.
namespace {
Q_LOGGING_CATEGORY(lcKeychain, "vantree.keychain")
} // namespace

namespace {

// Serialises the calls: the choice of the store and each call of it.
QMutex gMutex;

// The waits, in milliseconds.
std::atomic<qint64> gBackgroundWait{SecretStoreWaits{}.background.count()};
std::atomic<qint64> gPersonWait{SecretStoreWaits{}.person.count()};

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

// The store in use and what it was chosen from. Chosen again only when the inputs change,
// unless a test put a store of its own in place.
struct Choice
{
    Inputs inputs;
    std::unique_ptr<SecretStore> store;
    std::unique_ptr<SecretStore> replacement;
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
        qCWarning(lcKeychain,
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
    if (current.replacement)
        return *current.replacement;
    const Inputs inputs = Inputs::now();
    if (!current.store || !(current.inputs == inputs)) {
        std::unique_ptr<SecretStore> chosen = chooseStore(inputs);
        // A save that only recorded the store in use is no new choice to log.
        if (!current.store || chosen->description() != current.store->description())
            qCInfo(lcKeychain, "%s", qUtf8Printable(chosen->description()));
        current.store = std::move(chosen);
        current.inputs = inputs;
    }
    return *current.store;
}

// Holds gMutex for one call and tells how much of the waiter's time is left for the
// store. A call that waits its whole time for another to end gets no lock.
class CallLock
{
public:
    explicit CallLock(ls_Keychain::Waiter waiter)
        : m_deadline(waiter == ls_Keychain::Waiter::Person ? gPersonWait.load()
                                                           : gBackgroundWait.load()),
          m_lock(gMutex, std::defer_lock)
    {
        m_lock.try_lock_for(std::chrono::milliseconds(m_deadline.remainingTime()));
    }

    bool locked() const { return m_lock.owns_lock(); }
    std::chrono::milliseconds remaining() const
    {
        return std::chrono::milliseconds(std::max<qint64>(m_deadline.remainingTime(), 1));
    }

private:
    QDeadlineTimer m_deadline;
    std::unique_lock<QMutex> m_lock;
};

const QString kBusy = QStringLiteral("another call of the password store did not end in time");

} // namespace

bool ls_Keychain::setString(const QString& text, const QString& forKey)
{
    return setString(text, forKey, Waiter::Background) == WriteResult::Stored;
}

ls_Keychain::WriteResult ls_Keychain::setString(const QString& text, const QString& forKey,
                                                Waiter waiter)
{
    CallLock lock(waiter);
    QString error;
    WriteResult result = WriteResult::Failed;
    if (!lock.locked()) {
        error = kBusy;
    } else {
        SecretStore& store = currentStore();
        result = store.write(forKey, text, lock.remaining(), error);
        if (result == WriteResult::Stored &&
            UserDefaults::value(QLatin1String(kSavedInKey)).toString() != store.name())
            UserDefaults::setValue(QLatin1String(kSavedInKey), store.name());
    }
    if (result == WriteResult::Unanswered)
        qCWarning(lcKeychain,
                  "error setting password %s; the keyring may still apply the change when its "
                  "prompt is answered",
                  qUtf8Printable(error));
    else if (result == WriteResult::Failed)
        qCWarning(lcKeychain, "error setting password %s", qUtf8Printable(error));
    return result;
}

ls_Keychain::ReadResult ls_Keychain::stringForKey(const QString& key)
{
    CallLock lock(Waiter::Background);
    QString error;
    ReadResult result{ReadResult::Status::Failed, {}};
    if (!lock.locked())
        error = kBusy;
    else
        result = currentStore().read(key, lock.remaining(), error);
    if (result.failed())
        qCWarning(lcKeychain, "error getting password %s", qUtf8Printable(error));
    return result;
}

QString ls_Keychain::storeName()
{
    QMutexLocker lock(&gMutex);
    return currentStore().name();
}

QString ls_Keychain::fileStorePath()
{
    return UserDefaults::configFolder() + QStringLiteral("/secrets.json");
}

void setSecretStore(std::unique_ptr<SecretStore> replacement)
{
    QMutexLocker lock(&gMutex);
    choice().replacement = std::move(replacement);
}

void setSecretStoreWaits(SecretStoreWaits waits)
{
    gBackgroundWait = waits.background.count();
    gPersonWait = waits.person.count();
}
