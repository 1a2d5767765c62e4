// eject: CD-ROM devices opened by name and ejected by ioctl.
#include "platform/eject.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

// Turns a device name into a descriptor that the caller passes to the eject request and must close
// itself: "sr0" opens /dev/sr0, while "./sr0" is used as given.
int OpenCdromDevice(const std::string& name) {
    std::string path = name.find('/') == std::string::npos ? "/dev/" + name : name;
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

EjectReply SendEject(int device) {
    if (ioctl(device, CDROMEJECT, 0) == 0) {
        return EjectReply::kEjected;
    }
    // errno still holds the ioctl's error here; a call put in between could overwrite it.
    return errno == EBUSY || errno == EACCES ? EjectReply::kRefused : EjectReply::kFailed;
}

void CloseCdromDevice(int device) { close(device); }
