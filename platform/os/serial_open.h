#pragma once
// How a serial device is opened for a fiscal printer, in one place: the
// driver libraries open their port with it, and a program whose driver could
// not open the port asks it again for the reason, so both see the same test.
#include <string>

namespace korvex::os {

struct SerialOpen {
    int fd = -1;    // the open descriptor, or -1
    int error = 0;  // errno when fd is -1 (EBUSY for a device held by another open)
};

// Opens `device` read-write, without becoming its controlling terminal,
// non-blocking and closed on exec; refuses what is not a terminal (ENOTTY)
// and a device another open holds (an exclusive flock, which keeps out every
// other open, root's included: EBUSY). The caller owns the descriptor; closing
// it drops the lock.
SerialOpen openSerialExclusive(const std::string& device);

// Why `device` does not open now: openSerialExclusive's error, or 0 when it
// opens (the descriptor is closed again at once).
int serialOpenError(const std::string& device);

}  // namespace korvex::os
