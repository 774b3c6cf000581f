// The back ends of the password store: the Secret Service (SecretServiceStore.h) and the
// 0600 JSON file (FileSecretStore.h). Each answers for one account's secret and explains a
// failure in plain text; the caller (ls_Keychain) serialises the calls and writes the log
// lines.
#pragma once

#include "platform/keychain/ls_Keychain.h"

#include <QString>
#include <chrono>
#include <memory>

class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // "secret-service" or "file".
    virtual QString name() const = 0;
    // The line logged when the store is chosen.
    virtual QString description() const = 0;
    // The secret of the account, waiting at most `wait` for the store; on Failed, error
    // holds the reason.
    virtual ls_Keychain::ReadResult read(const QString& account, std::chrono::milliseconds wait,
                                         QString& error) = 0;
    // Stores the secret of the account, replacing an older one, waiting at most `wait` for
    // the store (its prompts included); on Failed or Unanswered, error holds the reason.
    virtual ls_Keychain::WriteResult write(const QString& account, const QString& secret,
                                           std::chrono::milliseconds wait, QString& error) = 0;
};

// How long calls of each waiter wait for the store, from the wait for another call to end
// to the store's answer.
struct SecretStoreWaits
{
    std::chrono::milliseconds background{15000};
    std::chrono::milliseconds person{120000};
};

// For tests: a store used instead of the chosen one (nullptr chooses again), and other
// waits (SecretStoreWaits{} restores the usual ones).
void setSecretStore(std::unique_ptr<SecretStore> replacement);
void setSecretStoreWaits(SecretStoreWaits waits);
