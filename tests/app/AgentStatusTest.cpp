// The words every face of the agent uses for its state: no storage root (and where the
// agent looks), idle or active with the web sessions, the password and its store.
#include "app/AgentStatus.h"

#include "tests/support/QtPrinters.h"
#include "utils/PathRules.h"

#include <gtest/gtest.h>

namespace {

struct StatusCase
{
    const char* name;
    AgentStatus facts;
    QString state;
    QString storage;
    QString password;
};

void PrintTo(const StatusCase& status, std::ostream* out)
{
    *out << status.name;
}

AgentStatus facts(QStringList roots, bool active, int sessions, std::optional<bool> passwordSet,
                  const char* store, QStringList dropboxFolders = {})
{
    AgentStatus status;
    status.storageRoots = std::move(roots);
    status.dropboxFolders = std::move(dropboxFolders);
    status.active = active;
    status.webSessions = sessions;
    status.passwordSet = passwordSet;
    status.passwordStore = QLatin1String(store);
    return status;
}

const QString kRoot = QStringLiteral("/srv/Dropbox/Apps/vantree");
const QString kKeyringSet = QStringLiteral("Password: set, kept in the keyring");
const QString kNoPassword =
    QStringLiteral("Password: none; set one in the preferences to protect this computer");

class AgentStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(AgentStatusTest, StateStorageAndPasswordSayWhatIsTrue)
{
    const StatusCase& status = GetParam();
    EXPECT_EQ(agent_status::stateText(status.facts), status.state);
    EXPECT_EQ(agent_status::storageText(status.facts), status.storage);
    EXPECT_EQ(agent_status::passwordText(status.facts), status.password);
    EXPECT_EQ(agent_status::toolTip(status.facts),
              QStringLiteral("Vantree: ") + status.state + QLatin1Char('\n') + status.password);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentStatusTest,
    ::testing::Values(
        StatusCase{"NoRootNoDropbox", facts({}, false, 0, false, "secret-service"),
                   QStringLiteral("No storage root found"),
                   QStringLiteral("Vantree looks for Apps/vantree in your Dropbox folder (the "
                                  "one ~/.dropbox/info.json names, else ~/Dropbox) and in "
                                  "~/GDrive; signing in to the web application creates it."),
                   kNoPassword},
        // A Dropbox folder without a root yet is named, written from the home folder.
        StatusCase{"NoRootInTheDropboxFolder",
                   facts({}, false, 0, true, "secret-service",
                         {paths::homeFolder() + QStringLiteral("/Dropbox (Work)")}),
                   QStringLiteral("No storage root found"),
                   QStringLiteral("Vantree looks for Apps/vantree in ~/Dropbox (Work) and in "
                                  "~/GDrive; signing in to the web application creates it."),
                   kKeyringSet},
        StatusCase{"IdleWithAPasswordInTheKeyring",
                   facts({kRoot}, false, 0, true, "secret-service"), QStringLiteral("Idle"),
                   QStringLiteral("Storage roots: ") + kRoot, kKeyringSet},
        StatusCase{
            "ActiveWithOneSessionAndNoPassword",
            facts({kRoot, QStringLiteral("/srv/GDrive/Apps/vantree")}, true, 1, false, "file"),
            QStringLiteral("Active: 1 web session"),
            QStringLiteral("Storage roots: ") + kRoot +
                QStringLiteral(", /srv/GDrive/Apps/vantree"),
            kNoPassword},
        StatusCase{"ActiveWithTwoSessions", facts({kRoot}, true, 2, true, "secret-service"),
                   QStringLiteral("Active: 2 web sessions"),
                   QStringLiteral("Storage roots: ") + kRoot, kKeyringSet},
        // Sessions still on disk but none within the last minute: the service is idle.
        StatusCase{"SessionFilesWithoutActivityAreIdle",
                   facts({kRoot}, false, 3, true, "secret-service"), QStringLiteral("Idle"),
                   QStringLiteral("Storage roots: ") + kRoot, kKeyringSet},
        StatusCase{"KeyringThatCannotBeRead",
                   facts({kRoot}, false, 0, std::nullopt, "secret-service"), QStringLiteral("Idle"),
                   QStringLiteral("Storage roots: ") + kRoot,
                   QStringLiteral("Password: unknown, the keyring cannot be read")}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(AgentStatusStore, TheFileStoreIsNamedByItsPathFromHome)
{
    const QString description = agent_status::storeDescription(QStringLiteral("file"));
    EXPECT_TRUE(description.startsWith(QStringLiteral("the file "))) << description.toStdString();
    EXPECT_TRUE(description.endsWith(QStringLiteral("/vantree/secrets.json")))
        << description.toStdString();
}

} // namespace
