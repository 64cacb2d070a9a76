#include "platform/os/serial_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace korvex::os {

SerialOpen openSerialExclusive(const std::string& device) {
    int fd;
    do {
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {-1, errno};
    if (!::isatty(fd)) {
        ::close(fd);
        return {-1, ENOTTY};
    }
    // A refused lock closes the descriptor untouched: a flush would drop the
    // holder's waiting bytes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return {-1, error};
    }
    return {fd, 0};
}

int serialOpenError(const std::string& device) {
    SerialOpen o = openSerialExclusive(device);
    if (o.fd >= 0)
        ::close(o.fd);
    return o.error;
}

}  // namespace korvex::os
