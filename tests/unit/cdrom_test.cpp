// The first CD-ROM drive, as the mount table shows it.
#include "platform/cdrom.h"

#include <gtest/gtest.h>

#include <string>

#include "tempdir.h"

namespace {

std::string FirstCdrom(const std::string& table) {
    qztest::TempDir dir;
    qztest::WriteFileBytes(dir.path() / "mounts", table);
    return FirstCdromMountPoint((dir / "mounts").c_str());
}

TEST(CdromTest, FirstIso9660OrUdfMountInTableOrder) {
    struct Case {
        std::string table;
        std::string mountPoint;
    };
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
    EXPECT_EQ(FirstCdromMountPoint("/nonexistent/mounts"), "");
}

}  // namespace
