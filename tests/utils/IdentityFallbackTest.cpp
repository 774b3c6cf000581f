// Runs in a process of its own: the platform UUID is read once per process, and this test
// needs that first read to find no machine id.
#include "platform/settings/UserDefaults.h"
#include "storage/vt_FileUtils.h"
#include "storage/vt_SimpleUtils.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(IdentityFallback, WithoutAMachineIdTheComputerNameStandsInAndIsLoggedOnce)
{
    TempHome home;
    qputenv("VANTREE_MACHINE_ID_FILE", QFile::encodeName(home.file(u"no-machine-id"_qs)));
    qputenv("VANTREE_MACHINE_INFO_FILE",
            QFile::encodeName(
                home.writeFile(u"machine-info"_qs, "PRETTY_HOSTNAME=\"Kim's \\\"Desk\\\"\"\n")));
    LogCapture log;

    EXPECT_EQ(vt_SimpleUtils::computerName(), u"Kim's \"Desk\""_qs);
    EXPECT_EQ(vt_FileUtils::getPlatformUUID(), u"Kim's \"Desk\""_qs);
    EXPECT_EQ(vt_FileUtils::prefsKeyForComputerID(), u"ComputerUUID_Kim's \"Desk\""_qs);
    EXPECT_EQ(vt_FileUtils::keyForComputerPassword(), u"computer_password_Kim's \"Desk\""_qs);
    const QString identifier = vt_FileUtils::getComputerUUID();
    EXPECT_EQ(UserDefaults::value(u"ComputerUUID_Kim's \"Desk\""_qs).toString(), identifier);
    EXPECT_EQ(log.count(u"failed to get UUID, using computer name"_qs), 1);

    qunsetenv("VANTREE_MACHINE_ID_FILE");
    qunsetenv("VANTREE_MACHINE_INFO_FILE");
}

} // namespace
