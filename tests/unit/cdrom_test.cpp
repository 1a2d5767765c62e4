// The first CD-ROM drive, as the mount table shows it.
#include "platform/cdrom.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string FirstCdrom(const std::string& table) {
    char path[] = "/tmp/mountsXXXXXX";
    int fd = mkstemp(path);
    std::ofstream(path) << table;
    std::string mountPoint = FirstCdromMountPoint(path);
    close(fd);
    remove(path);
    return mountPoint;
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
