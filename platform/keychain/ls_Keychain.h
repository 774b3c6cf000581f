// The password store: the Secret Service (libsecret) when one answers on the session bus,
// else a 0600 JSON file in the agent's configuration folder. Synchronous and safe to use
// from any thread.
#pragma once

#include <QString>

class ls_Keychain
{
public:
    // The outcome of a read: the stored text, no such item, or a failure of the store.
    struct ReadResult
    {
        enum class Status
        {
            Found,
            NotFound,
            Failed
        };
        Status status = Status::NotFound;
        QString value;

        bool failed() const { return status == Status::Failed; }
        // The stored text; "" for a missing item. Only meaningful when not failed.
        QString textOrEmpty() const { return status == Status::Found ? value : QString(); }
    };

    // Who waits for a call. A keyring may ask its user before it lets a client replace an
    // item; a person who changes the password can answer that prompt, so their change
    // waits up to two minutes for the store. The agent's own calls, reads above all, wait
    // 15 seconds.
    enum class Waiter
    {
        Background,
        Person
    };

    // The outcome of a write. Unanswered: the store gave no answer in time; a keyring may
    // still apply the change once its prompt is answered.
    enum class WriteResult
    {
        Stored,
        Failed,
        Unanswered
    };

    // Stores the text under the key (the item's account), replacing an existing item.
    // Answers false on failure (logged as "error setting password %@"). Waits as long as
    // the agent's own calls do.
    static bool setString(const QString& text, const QString& forKey);
    // As above, waiting for the store as long as the waiter may.
    static WriteResult setString(const QString& text, const QString& forKey, Waiter waiter);
    // Reads the text stored under the key, waiting as long as the agent's own calls do; a
    // failure other than a missing item is logged as "error getting password %@".
    static ReadResult stringForKey(const QString& key);
    // "secret-service" or "file": the store in use.
    static QString storeName();
    // The file of the "file" store: $XDG_CONFIG_HOME/vantree/secrets.json.
    static QString fileStorePath();
};
