// cdrom: stands in for the CD-ROM extension's question "which drive letters are CD-ROMs?".
//
// On Linux the mount table answers: the mounted file systems of type iso9660 or udf, in table
// order, are the CD-ROM drives.
#pragma once

#include <string>

inline constexpr char kMountTable[] = "/proc/self/mounts";

// The mount point of the first CD-ROM file system listed in the mount table at `mountTable`;
// empty when there is none or the table cannot be read.
std::string FirstCdromMountPoint(const char* mountTable = kMountTable);
