// getdrv: finds the drive path of the disc when the command line names none.
#pragma once

#include <string>

// QZDRIVE when it is set; otherwise the first CD-ROM drive; otherwise empty.
void GetDrv(std::string& drivePath);
