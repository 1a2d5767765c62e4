// getdrv: the drive path from QZDRIVE, or from the first CD-ROM drive the system knows.
#include "disc/getdrv.h"

#include <cstdlib>

#include "platform/cdrom.h"

void GetDrv(std::string& drivePath) {
    if (const char* drive = getenv("QZDRIVE")) {
        drivePath = drive;
        return;
    }
    drivePath = FirstCdromMountPoint();
}
