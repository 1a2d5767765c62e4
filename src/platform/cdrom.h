// cdrom: stands in for the CD-ROM extension's two questions "which drive letters are CD-ROMs?"
// and "which device drivers serve them?".
//
// On Linux the mount table answers the first: the mounted file systems of type iso9660 or udf,
// in table order, are the CD-ROM drives. The kernel's CD-ROM information answers the second: its
// row "drive name:" names each CD-ROM device once.
#pragma once

#include <string>
#include <vector>

inline constexpr char kMountTable[] = "/proc/self/mounts";
inline constexpr char kCdromInfo[] = "/proc/sys/dev/cdrom/info";

// The mount point of the first CD-ROM file system listed in the mount table at `mountTable`;
// empty when there is none or the table cannot be read.
std::string FirstCdromMountPoint(const char* mountTable = kMountTable);

// The names of the CD-ROM devices (sr0, ...) in the order in which the CD-ROM information at
// `cdromInfo` lists them; empty when there are none or it cannot be read.
std::vector<std::string> CdromDeviceNames(const char* cdromInfo = kCdromInfo);
