// Folders to scan named as Linux paths inside mounted volumes, or as the drive letters the
// program gave, become the drive's letter and the folder within it.

#include "app/QueuedFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace dorvane {
namespace {

DriveInfo Drive(char letter, const std::string& device, const std::string& mountPoint) {
    DriveInfo d;
    d.Letter = letter;
    d.DeviceName = device;
    d.MountPoint = mountPoint;
    return d;
}

TEST(QueuedFolderTest, MapsPathsToDrives) {
    DriveInfo gap = Drive('?', "", "/mnt/gap");
    gap.PhysicalPath = "/dev/sdc";
    const std::vector<DriveInfo> drives = {
        Drive('c', "/dev/sda2", "/"),
        Drive('d', "/dev/sdb1", "/media/ann/USB"),
        Drive('e', "/home/ann/card.img", "/media/ann/my card/"),
        Drive('?', "/dev/sdz1", "/mnt/far"),
        gap,
    };
    struct Case {
        const char* given;
        const char* folder;
        const char* drive;
    };
    const Case cases[] = {
        {"/media/ann/USB/Photos", "D:\\Photos\\", "/dev/sdb1"},
        {"/media/ann/USB", "D:\\", "/dev/sdb1"},
        {"/media/ann/USB/", "D:\\", "/dev/sdb1"},
        {"/media/ann/USB/../USB/Photos/./2024/", "D:\\Photos\\2024\\", "/dev/sdb1"},
        // Only whole names match a mount point; the root holds the rest.
        {"/media/ann/USBX/a", "C:\\media\\ann\\USBX\\a\\", "/dev/sda2"},
        {"/media/ann/my card/DCIM", "E:\\DCIM\\", "/home/ann/card.img"},
        // A volume beyond Z has no letter to name it by.
        {"/mnt/far/x", "C:\\mnt\\far\\x\\", "/dev/sda2"},
        {"d:/Photos", "D:\\Photos\\", "/dev/sdb1"},
        {"C:\\", "C:\\", "/dev/sda2"},
        {"Q:\\Work", "Q:\\Work\\", ""},
    };
    for (const Case& c : cases) {
        const QueuedFolder q = MapQueuedFolder(c.given, drives);
        EXPECT_EQ(q.folder, c.folder) << c.given;
        EXPECT_EQ(q.drive, c.drive) << c.given;
    }
    // Without a volume mounted at / a path outside every mount point has no drive.
    const std::vector<DriveInfo> removable(drives.begin() + 1, drives.end());
    EXPECT_EQ(MapQueuedFolder("/home/ann/Photos", removable).folder, "");
    EXPECT_EQ(MapQueuedFolder("/mnt/far/x", removable).folder, "");
    EXPECT_EQ(MapQueuedFolder("", drives).folder, "");
}

TEST(QueuedFolderTest, ArgumentsBecomeAbsolute) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "real" / "Photos");
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string relative = FolderArgument("link/Photos");
    const std::string missing = FolderArgument("link/not yet/../New");
    std::filesystem::current_path(old);
    const std::string real = std::filesystem::canonical(dir.path() / "real").string();
    EXPECT_EQ(relative, real + "/Photos");
    EXPECT_EQ(missing, real + "/New");
    EXPECT_EQ(FolderArgument("D:\\Photos"), "D:\\Photos");
    EXPECT_EQ(FolderArgument("c:/x"), "c:/x");
}

} // namespace
} // namespace dorvane
