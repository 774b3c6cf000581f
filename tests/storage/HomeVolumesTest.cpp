#include "platform/workspace/MountTable.h"
#include "storage/vt_FileUtils.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

class SpecialFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        workspace::setMountedLocalVolumesOverride([] {
            return QStringList{
                "/", "/home", "/media/ann/USB", "/net", "/Volumes/MobileBackups", "/mnt/data"};
        });
    }
    void TearDown() override { workspace::setMountedLocalVolumesOverride({}); }

    TempHome home;
};

TEST_F(SpecialFolders, RootsInOrderWithoutExcludedVolumes)
{
    home.makeFolder("Documents");
    home.makeFolder("Desktop");
    home.makeFolder("Downloads");
    home.makeFolder("Library/Mobile Documents");
    home.makeFolder("Pictures/iPhoto Library.photolibrary");
    home.makeFolder("Dropbox");
    EXPECT_EQ(vt_FileUtils::homeVolumePaths(),
              (QStringList{home.path(), home.file("Documents"), home.file("Desktop"),
                           home.file("Downloads"), home.file("Library/Mobile Documents"),
                           home.file("Pictures/iPhoto Library.photolibrary"), home.file("Dropbox"),
                           "/", "/media/ann/USB", "/mnt/data"}));
}

TEST_F(SpecialFolders, MissingSpecialFoldersDropOut)
{
    home.makeFolder("Downloads");
    home.makeFolder("Dropbox");
    EXPECT_EQ(vt_FileUtils::homeVolumePaths(),
              (QStringList{home.path(), home.file("Downloads"), home.file("Dropbox"), "/",
                           "/media/ann/USB", "/mnt/data"}));
    EXPECT_EQ(vt_FileUtils::iCloudPath(), "");
    EXPECT_EQ(vt_FileUtils::iPhotoPath(), "");
}

TEST_F(SpecialFolders, PhotoLibraryPrefersTheClassicName)
{
    home.makeFolder("Pictures/iPhoto Library.photolibrary");
    EXPECT_EQ(vt_FileUtils::iPhotoPath(), home.file("Pictures/iPhoto Library.photolibrary"));
    home.makeFolder("Pictures/iPhoto Library");
    EXPECT_EQ(vt_FileUtils::iPhotoPath(), home.file("Pictures/iPhoto Library"));
}

} // namespace
