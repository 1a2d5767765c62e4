// eject: stands in for DOS device control of a CD-ROM device driver: opening the device by its
// name and writing the eject command to its control channel.
//
// On Linux a device is opened read-only and without waiting for a medium (O_NONBLOCK), so that a
// drive with an open tray or no disc opens too, and the eject command is the CDROMEJECT ioctl.
// The refusal that DOS reported as access denied is EBUSY or EACCES here.
#pragma once

#include <string>

// How a device answered the eject command.
enum class EjectReply {
    kEjected,
    kRefused,  // busy or access denied: asking again may succeed
    kFailed,   // any other error
};

// Opens the CD-ROM device `name`: /dev/NAME for a bare name, the path itself for a name with a
// "/". Returns a handle, or -1 when the device cannot be opened.
int OpenCdromDevice(const std::string& name);

// Sends the eject command to the open device.
EjectReply SendEject(int device);

void CloseCdromDevice(int device);
