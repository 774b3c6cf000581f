// The preferences window: the stored password shown masked, and every save trigger storing
// the field and rewriting the computer info files in every storage root.
#include "app/desktop/vt_PreferencesController.h"
#include "platform/keychain/ls_Keychain.h"
#include "storage/vt_FileUtils.h"
#include "tests/app/ShellFixture.h"
#include "tests/platform/keychain/PromptingStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace {

void storePassword(const QString& password)
{
    ASSERT_TRUE(ls_Keychain::setString(password, vt_FileUtils::keyForComputerPassword()));
}

} // namespace

TEST_F(ShellTest, PreferencesShowTheStoredPasswordMasked)
{
    {
        vt_PreferencesController empty;
        EXPECT_TRUE(empty.passwordField()->text().isEmpty());
        EXPECT_TRUE(empty.savedText().isEmpty());
        // The window manager adds the application's name: the title does not repeat it.
        EXPECT_EQ(empty.windowTitle(), QStringLiteral("Preferences"));
    }
    storePassword(QStringLiteral("s3cret"));
    vt_PreferencesController window;
    EXPECT_EQ(window.passwordField()->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(window.passwordField()->echoMode(), QLineEdit::Password);
}

struct SaveTrigger
{
    const char* name;
    std::function<void(vt_PreferencesController&)> fire;
};

class PreferencesSaveTest : public ShellTest, public ::testing::WithParamInterface<SaveTrigger>
{
};

void PrintTo(const SaveTrigger& trigger, std::ostream* out)
{
    *out << trigger.name;
}

TEST_P(PreferencesSaveTest, EachTriggerStoresTheFieldAndRewritesEveryComputerFile)
{
    const QStringList roots = addStorageRoots();
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    for (const QString& root : roots)
        ASSERT_FALSE(computerInfo(root).contains(QStringLiteral("pword_required")));

    // Setting a password marks every storage root's file at once.
    delegate->showPreferences();
    vt_PreferencesController* window = delegate->preferencesController();
    ASSERT_NE(window, nullptr);
    window->passwordField()->setText(QStringLiteral("typed pw"));
    GetParam().fire(*window);
    EXPECT_EQ(storedPassword(), QStringLiteral("typed pw"));
    // The window says that it saved, and where.
    EXPECT_EQ(window->savedText(),
              QStringLiteral("Password saved in the file ~/.config/vantree/secrets.json."));
    for (const QString& root : roots)
        EXPECT_EQ(computerInfo(root).value(QStringLiteral("pword_required")), QJsonValue(true))
            << root.toStdString();

    // Clearing it drops the mark from every file.
    delegate->showPreferences();
    window = delegate->preferencesController();
    ASSERT_EQ(window->passwordField()->text(), QStringLiteral("typed pw"));
    window->passwordField()->clear();
    GetParam().fire(*window);
    EXPECT_EQ(storedPassword(), QString());
    EXPECT_TRUE(window->savedText().startsWith(QStringLiteral("No password")));
    for (const QString& root : roots)
        EXPECT_FALSE(computerInfo(root).contains(QStringLiteral("pword_required")))
            << root.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, PreferencesSaveTest,
    ::testing::Values(SaveTrigger{"EndOfEditing",
                                  [](vt_PreferencesController& window) {
                                      QTest::keyClick(window.passwordField(), Qt::Key_Return);
                                  }},
                      SaveTrigger{"LosingFocus",
                                  [](vt_PreferencesController& window) {
                                      // The field never had focus, so only the window's
                                      // deactivation can save it.
                                      window.passwordField()->setFocusPolicy(Qt::NoFocus);
                                      QWidget other;
                                      other.show();
                                      window.activateWindow();
                                      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
                                      other.activateWindow();
                                      ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                                  }},
                      SaveTrigger{"Closing",
                                  [](vt_PreferencesController& window) { window.close(); }}),
    [](const ::testing::TestParamInfo<SaveTrigger>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, ClosingWithoutChangeSavesTheSameValueAgain)
{
    const QStringList roots = addStorageRoots();
    storePassword(QStringLiteral("kept"));
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    QFile::remove(computerInfoPath(roots[0]));

    delegate->showPreferences();
    delegate->preferencesController()->close();
    EXPECT_EQ(storedPassword(), QStringLiteral("kept"));
    EXPECT_EQ(computerInfo(roots[0]).value(QStringLiteral("pword_required")), QJsonValue(true));
}

TEST_F(ShellTest, APasswordThatCannotBeReadIsKeptUntilTheUserTypesANewOne)
{
    // A value the store cannot read as a password: the field comes up empty, yet saving
    // it untouched would store "" and leave the computer without a password.
    const QJsonObject secretsObject{{vt_FileUtils::keyForComputerPassword(), 1234}};
    const QByteArray unreadable = QJsonDocument(secretsObject).toJson();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.secretsFile()).absolutePath()));
    QFile secrets(home.secretsFile());
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    secrets.write(unreadable);
    secrets.close();
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();

    delegate->showPreferences();
    vt_PreferencesController* window = delegate->preferencesController();
    ASSERT_TRUE(window->passwordField()->text().isEmpty());
    QTest::keyClick(window->passwordField(), Qt::Key_Return);
    window->close();
    ASSERT_TRUE(secrets.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(secrets.readAll()), QString::fromUtf8(unreadable));
    secrets.close();

    delegate->showPreferences();
    window = delegate->preferencesController();
    QTest::keyClicks(window->passwordField(), QStringLiteral("new pw"));
    window->close();
    EXPECT_EQ(storedPassword(), QStringLiteral("new pw"));
}

TEST_F(ShellTest, APasswordSavedInTheWindowWaitsForTheKeyringsPrompt)
{
    const QStringList roots = addStorageRoots();
    PromptingStoreInUse keyring;
    // The keyring asks its user, who answers after a minute.
    keyring.state->writePromptAnsweredAfter = std::chrono::seconds(60);
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();

    delegate->showPreferences();
    vt_PreferencesController* window = delegate->preferencesController();
    window->passwordField()->setText(QStringLiteral("typed pw"));
    QTest::keyClick(window->passwordField(), Qt::Key_Return);
    EXPECT_EQ(storedPassword(), QStringLiteral("typed pw"));
    EXPECT_EQ(computerInfo(roots[0]).value(QStringLiteral("pword_required")), QJsonValue(true));
}
