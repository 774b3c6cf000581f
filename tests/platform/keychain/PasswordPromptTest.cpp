// How long password store calls wait for a keyring that asks its user first: a person's
// change waits for the prompt, the agent's own calls keep their short bound, and a change
// that went unanswered says the keyring may still apply it.
#include "platform/keychain/ls_Keychain.h"
#include "tests/platform/keychain/PromptingStore.h"
#include "tests/support/FileStoreHome.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Waiter = ls_Keychain::Waiter;
using WriteResult = ls_Keychain::WriteResult;

const QString kAccount = QStringLiteral("computer_password_A");

bool mentions(const LogCapture& log, const char* text)
{
    const QStringList messages = log.messages();
    return std::any_of(messages.begin(), messages.end(), [&](const QString& message) {
        return message.contains(QLatin1String(text));
    });
}

TEST(PasswordPrompts, APersonsChangeWaitsForThePromptAndTheAgentsCallsDoNot)
{
    const struct
    {
        const char* label;
        Waiter waiter;
        std::chrono::milliseconds promptAnsweredAfter;
        WriteResult expected;
    } cases[] = {
        {"no prompt", Waiter::Background, 0ms, WriteResult::Stored},
        {"a person answers within a minute", Waiter::Person, 60s, WriteResult::Stored},
        {"a person answers after almost two minutes", Waiter::Person, 110s, WriteResult::Stored},
        {"the agent's own change gives up", Waiter::Background, 60s, WriteResult::Unanswered},
        {"nobody answers for three minutes", Waiter::Person, 180s, WriteResult::Unanswered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FileStoreHome home;
        PromptingStoreInUse keyring;
        keyring.state->items[kAccount] = QStringLiteral("old");
        keyring.state->writePromptAnsweredAfter = c.promptAnsweredAfter;
        LogCapture log;

        EXPECT_EQ(ls_Keychain::setString(QStringLiteral("new"), kAccount, c.waiter), c.expected);
        const bool stored = c.expected == WriteResult::Stored;
        EXPECT_EQ(keyring.state->items[kAccount],
                  stored ? QStringLiteral("new") : QStringLiteral("old"));
        EXPECT_EQ(mentions(log, "error setting password"), !stored);
        EXPECT_EQ(mentions(log, "may still apply the change when its prompt is answered"), !stored);
    }
}

TEST(PasswordPrompts, ReadsKeepTheirShortBound)
{
    FileStoreHome home;
    PromptingStoreInUse keyring;
    keyring.state->items[kAccount] = QStringLiteral("pw");
    ASSERT_EQ(ls_Keychain::setString(QStringLiteral("pw"), kAccount, Waiter::Person),
              WriteResult::Stored);

    keyring.state->readAnsweredAfter = 60s;
    EXPECT_TRUE(ls_Keychain::stringForKey(kAccount).failed());
    keyring.state->readAnsweredAfter = 1s;
    EXPECT_EQ(ls_Keychain::stringForKey(kAccount).textOrEmpty(), QStringLiteral("pw"));
}

TEST(PasswordPrompts, AReadDoesNotWaitLongerThanItsBoundForAChangeInProgress)
{
    FileStoreHome home;
    PromptingStoreInUse keyring;
    keyring.state->items[kAccount] = QStringLiteral("old");
    // A short bound for the read, so that the test need not wait 15 seconds.
    setSecretStoreWaits({200ms, 120s});
    keyring.state->holdWrites = true;
    QFuture<WriteResult> change = QtConcurrent::run(
        [] { return ls_Keychain::setString(QStringLiteral("new"), kAccount, Waiter::Person); });
    keyring.state->writeEntered.acquire();

    {
        LogCapture log;
        const ls_Keychain::ReadResult read = ls_Keychain::stringForKey(kAccount);
        EXPECT_TRUE(read.failed()) << "a read ended while the change still held the store";
        EXPECT_TRUE(mentions(log, "error getting password"));
    }
    keyring.state->releaseWrite.release();
    EXPECT_EQ(change.result(), WriteResult::Stored);
    EXPECT_EQ(ls_Keychain::stringForKey(kAccount).textOrEmpty(), QStringLiteral("new"));
}

} // namespace
