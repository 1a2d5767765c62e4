// The first CD-ROM drive, as the mount table shows it; the CD-ROM devices, as the kernel's
// CD-ROM information names them.
#include "platform/cdrom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tempdir.h"

namespace {

// Gives the lookup a mount table of the test's own, so that no case depends on what the machine
// running it has mounted.
std::string FirstCdrom(const std::string& table) {
    qztest::TempDir dir;
    qztest::WriteFileBytes(dir.path() / "mounts", table);
    // The joined path is a temporary that lives until the end of this full expression, so its
    // `c_str()` holds only for the call.
    return FirstCdromMountPoint((dir / "mounts").c_str());
}

TEST(CdromTest, FirstIso9660OrUdfMountInTableOrder) {
    struct Case {
        std::string table;
        std::string mountPoint;
    };
    // The first two tables hold both file systems in opposite orders: the earlier row wins,
    // whatever its type or device number. `\040` is the octal escape for a space, which would
    // otherwise end the field.
    const Case cases[] = {
        {"/dev/vda / ext4 rw 0 0\n/dev/sr0 /media/cdrom iso9660 ro 0 0\n/dev/sr1 /mnt/b udf ro 0 0\n", "/media/cdrom"},
        {"/dev/sr1 /mnt/dvd udf ro 0 0\n/dev/sr0 /media/cdrom iso9660 ro 0 0\n", "/mnt/dvd"},
        {"/dev/sr0 /media/My\\040Disc iso9660 ro 0 0\n", "/media/My Disc"},
        {"/dev/vda / ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstCdrom(c.table), c.mountPoint) << c.table;
    }
    // A table that cannot be read gives the same empty string as one without a disc.
    EXPECT_EQ(FirstCdromMountPoint("/nonexistent/mounts"), "");
}

TEST(CdromTest, DeviceNamesComeFromTheDriveNameRowInItsOrder) {
    struct Case {
        std::string info;
        std::vector<std::string> names;
    };
    const std::string head = "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\n";
    // A row holding only tabs must give no names, not empty ones.
    const Case cases[] = {
        {head + "drive name:\t\tsr1\tsr0\ndrive speed:\t\t24\t48\n", {"sr1", "sr0"}},
        {head + "drive name:\t\tsr0\n", {"sr0"}},
        {head + "drive name:\t\t\ndrive speed:\t\t\n", {}},
        {head + "drive speed:\t\t24\n", {}},
        {"drive name:\tsr0", {"sr0"}},  // no line end after the row
        {"", {}},
    };
    qztest::TempDir dir;
    for (const Case& c : cases) {
        // The cases share one file, so the empty last case also needs the row before it gone.
        qztest::WriteFileBytes(dir.path() / "info", c.info);
        EXPECT_EQ(CdromDeviceNames((dir.path() / "info").c_str()), c.names) << c.info;
    }
    EXPECT_TRUE(CdromDeviceNames("/nonexistent/info").empty());
}

}  // namespace
