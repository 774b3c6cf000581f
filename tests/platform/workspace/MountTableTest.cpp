#include "platform/workspace/MountTable.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One mountinfo line for the mount point and file system type.
QByteArray mountLine(const char* mountPoint, const char* type)
{
    return QByteArrayLiteral("36 25 8:1 / ") + mountPoint +
           QByteArrayLiteral(" rw,relatime shared:1 - ") + type + QByteArrayLiteral(" /dev/x rw\n");
}

TEST(MountTable, KeepsRealFileSystemsUnderTheBrowsableFoldersInTableOrder)
{
    const QByteArray table =
        mountLine("/", "overlay") + mountLine("/proc", "proc") + mountLine("/sys", "sysfs") +
        mountLine("/dev/shm", "tmpfs") + mountLine("/run/media/ann/USB", "vfat") +
        mountLine("/home", "ext4") + mountLine("/media/ann/My\\040Disk", "ext4") +
        mountLine("/mnt/scratch", "tmpfs") + mountLine("/mnt", "btrfs") +
        mountLine("/mnt/auto", "autofs") + mountLine("/mediafiles", "ext4") +
        mountLine("/media/ann/USB2", "exfat") + mountLine("/media/ann/USB2", "exfat") +
        mountLine("/media/ann/back\\134slash", "ntfs3");

    EXPECT_EQ(workspace::localVolumesFromMountInfo(table),
              (QStringList{"/", "/run/media/ann/USB", "/media/ann/My Disk", "/mnt",
                           "/media/ann/USB2", "/media/ann/back\\slash"}));
}

TEST(MountTable, RootIsAlwaysAVolume)
{
    struct Case
    {
        const char* name;
        QByteArray table;
        QStringList expected;
    };
    const Case cases[] = {
        {"empty table", QByteArray(), {"/"}},
        {"garbage lines", QByteArrayLiteral("not a mount line\n1 2 3\n\n"), {"/"}},
        {"root missing", mountLine("/media/usb", "ext4"), {"/", "/media/usb"}},
        {"root on tmpfs", mountLine("/", "tmpfs"), {"/"}},
        {"optional fields absent",
         QByteArrayLiteral("36 25 8:1 / /mnt/data rw - xfs /dev/sdb1 rw\n"),
         {"/", "/mnt/data"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workspace::localVolumesFromMountInfo(c.table), c.expected) << c.name;
}

TEST(MountTable, OverrideReplacesTheSystemTable)
{
    workspace::setMountedLocalVolumesOverride([] { return QStringList{"/", "/media/fake"}; });
    EXPECT_EQ(workspace::mountedLocalVolumes(), (QStringList{"/", "/media/fake"}));
    workspace::setMountedLocalVolumesOverride({});
    EXPECT_TRUE(workspace::mountedLocalVolumes().contains("/"));
}

} // namespace
