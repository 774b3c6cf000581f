#include "platform/keychain/ls_Keychain.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/FileStoreHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Status = ls_Keychain::ReadResult::Status;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct stat statOf(const QString& path)
{
    struct stat status = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

TEST(FileSecretStore, IsTheStoreWhenForced)
{
    FileStoreHome home;
    EXPECT_EQ(ls_Keychain::storeName(), QStringLiteral("file"));
}

TEST(FileSecretStore, TellsAMissingItemFromAStoredOne)
{
    FileStoreHome home;
    EXPECT_EQ(ls_Keychain::stringForKey("computer_password_A").status, Status::NotFound);

    ASSERT_TRUE(ls_Keychain::setString("pässwörd ~#~", "computer_password_A"));
    ASSERT_TRUE(ls_Keychain::setString("", "computer_password_B"));

    const ls_Keychain::ReadResult first = ls_Keychain::stringForKey("computer_password_A");
    EXPECT_EQ(first.status, Status::Found);
    EXPECT_EQ(first.value, QStringLiteral("pässwörd ~#~"));
    const ls_Keychain::ReadResult empty = ls_Keychain::stringForKey("computer_password_B");
    EXPECT_EQ(empty.status, Status::Found);
    EXPECT_EQ(empty.textOrEmpty(), QString());
    EXPECT_EQ(ls_Keychain::stringForKey("computer_password_C").status, Status::NotFound);

    ASSERT_TRUE(ls_Keychain::setString("second", "computer_password_A"));
    EXPECT_EQ(ls_Keychain::stringForKey("computer_password_A").value, QStringLiteral("second"));
    EXPECT_EQ(ls_Keychain::stringForKey("computer_password_B").status, Status::Found);
}

TEST(FileSecretStore, WritesAnOwnerOnlyFileByReplacingIt)
{
    FileStoreHome home;
    // An older file that others may read, as a careless copy could leave it.
    home.writeFile(".config/vantree/secrets.json", R"({"other": "kept"})");
    ASSERT_EQ(::chmod(QFile::encodeName(home.secretsFile()).constData(), 0644), 0);
    const struct stat before = statOf(home.secretsFile());

    ASSERT_TRUE(ls_Keychain::setString("pw", "computer_password_A"));

    const struct stat after = statOf(home.secretsFile());
    EXPECT_EQ(after.st_mode & 07777, mode_t(0600));
    // A new file renamed into place, not the old one rewritten.
    EXPECT_NE(after.st_ino, before.st_ino);
    // No temporary file left behind.
    EXPECT_EQ(QDir(QFileInfo(home.secretsFile()).absolutePath())
                  .entryList({QStringLiteral("*secrets*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("secrets.json")});
    EXPECT_EQ(QJsonDocument::fromJson(fileBytes(home.secretsFile())).object(),
              (QJsonObject{{"other", "kept"}, {"computer_password_A", "pw"}}));
}

TEST(FileSecretStore, CreatesTheConfigurationFolderWithAnOwnerOnlyFile)
{
    FileStoreHome home;
    ASSERT_FALSE(QFileInfo::exists(home.file(".config/vantree")));
    ASSERT_TRUE(ls_Keychain::setString("pw", "computer_password_A"));
    EXPECT_EQ(QFileInfo(home.secretsFile()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// A store that cannot be read is a failure, never a missing (empty) password, and a write
// leaves such a file as it is.
TEST(FileSecretStore, AnUnreadableOrCorruptFileIsAFailure)
{
    struct Case
    {
        const char* name;
        const char* contents; // nullptr: a folder stands where the file should be
        bool writeRefused;    // the file as a whole is unusable, so a write must not replace it
    };
    const Case cases[] = {
        {"folder in the way", nullptr, true},
        {"not JSON", "{\"computer_password_A\": \"pw\"", true},
        {"a JSON array", "[\"pw\"]", true},
        {"empty file", "", true},
        {"secret that is not a text", "{\"computer_password_A\": 12}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStoreHome home;
        if (c.contents)
            home.writeFile(".config/vantree/secrets.json", c.contents);
        else
            home.makeFolder(".config/vantree/secrets.json");

        EXPECT_EQ(ls_Keychain::stringForKey("computer_password_A").status, Status::Failed);

        EXPECT_EQ(ls_Keychain::setString("new", "computer_password_A"), !c.writeRefused);
        if (c.writeRefused && c.contents) {
            EXPECT_EQ(fileBytes(home.secretsFile()), QByteArray(c.contents));
        }
    }
}

// Where the password was saved decides the automatic choice, so a store that does not
// answer is a failure rather than an empty password in the other store.
TEST(FileSecretStore, TheAutomaticChoiceKeepsTheStoreOfTheLastSave)
{
    FileStoreHome home;
    ASSERT_TRUE(ls_Keychain::setString("pw", "computer_password_A"));
    EXPECT_EQ(UserDefaults::value("PasswordStore").toString(), QStringLiteral("file"));

    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("VANTREE_SECRET_STORE", "auto");
    EXPECT_EQ(ls_Keychain::storeName(), QStringLiteral("file"));
    EXPECT_EQ(ls_Keychain::stringForKey("computer_password_A").value, QStringLiteral("pw"));

    UserDefaults::setValue("PasswordStore", "secret-service");
    EXPECT_EQ(ls_Keychain::storeName(), QStringLiteral("secret-service"));
    EXPECT_EQ(ls_Keychain::stringForKey("computer_password_A").status, Status::Failed);
    if (!savedBus.isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    }
}

} // namespace
