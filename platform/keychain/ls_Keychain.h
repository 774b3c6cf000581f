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

    // Stores the text under the key (the item's account), replacing an existing item.
    // Answers false on failure (logged as "error setting password %@").
    static bool setString(const QString& text, const QString& forKey);
    // Reads the text stored under the key; a failure other than a missing item is logged as
    // "error getting password %@".
    static ReadResult stringForKey(const QString& key);
    // "secret-service" or "file": the store in use.
    static QString storeName();
};
