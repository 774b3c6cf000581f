// A test back end of the password store: a keyring that may ask its user before it answers,
// the prompt answered after a time the test chooses. Nothing really waits: a call is
// answered when its wait covers that time, and otherwise goes unanswered. A write can also
// be held until the test lets it go, to keep the store busy.
#pragma once

#include "platform/keychain/SecretStore.h"

#include <QMutex>
#include <QSemaphore>
#include <chrono>
#include <map>
#include <memory>

class PromptingStore : public SecretStore
{
public:
    // What the test sets and observes; shared with the store the keychain owns.
    struct State
    {
        QMutex mutex;
        std::chrono::milliseconds writePromptAnsweredAfter{0};
        std::chrono::milliseconds readAnsweredAfter{0};
        std::map<QString, QString> items;
        // With holdWrites set, a write signals `writeEntered` and then waits for
        // `releaseWrite`.
        bool holdWrites = false;
        QSemaphore writeEntered;
        QSemaphore releaseWrite;
    };

    explicit PromptingStore(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    QString name() const override { return QStringLiteral("prompting"); }
    QString description() const override { return QStringLiteral("password store: prompting"); }

    ls_Keychain::ReadResult read(const QString& account, std::chrono::milliseconds wait,
                                 QString& error) override
    {
        using Status = ls_Keychain::ReadResult::Status;
        QMutexLocker lock(&m_state->mutex);
        if (m_state->readAnsweredAfter > wait) {
            error = QStringLiteral("no answer in time");
            return {Status::Failed, {}};
        }
        const auto item = m_state->items.find(account);
        if (item == m_state->items.end())
            return {Status::NotFound, {}};
        return {Status::Found, item->second};
    }

    ls_Keychain::WriteResult write(const QString& account, const QString& secret,
                                   std::chrono::milliseconds wait, QString& error) override
    {
        bool hold = false;
        {
            QMutexLocker lock(&m_state->mutex);
            hold = m_state->holdWrites;
        }
        if (hold) {
            m_state->writeEntered.release();
            m_state->releaseWrite.acquire();
        }
        QMutexLocker lock(&m_state->mutex);
        if (m_state->writePromptAnsweredAfter > wait) {
            error = QStringLiteral("no answer in time");
            return ls_Keychain::WriteResult::Unanswered;
        }
        m_state->items[account] = secret;
        return ls_Keychain::WriteResult::Stored;
    }

private:
    std::shared_ptr<State> m_state;
};

// Puts a PromptingStore in place of the chosen store while it lives.
class PromptingStoreInUse
{
public:
    PromptingStoreInUse() { setSecretStore(std::make_unique<PromptingStore>(state)); }
    ~PromptingStoreInUse()
    {
        setSecretStore(nullptr);
        setSecretStoreWaits(SecretStoreWaits{});
    }
    PromptingStoreInUse(const PromptingStoreInUse&) = delete;
    PromptingStoreInUse& operator=(const PromptingStoreInUse&) = delete;

    const std::shared_ptr<PromptingStore::State> state = std::make_shared<PromptingStore::State>();
};
