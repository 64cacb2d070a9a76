#include "driver/common/termios_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/os/serial_open.h"

namespace korvex::driver {

namespace {

std::optional<speed_t> speedConstant(std::int32_t speed) {
    switch (speed) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return std::nullopt;
    }
}

void setModemLine(int fd, int bit, bool on) {
    // A pseudo-terminal has no modem lines: the ioctl fails and is ignored.
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<TermiosPort> TermiosPort::open(const std::string& device, std::int32_t speed,
                                               const LineSettings& line) {
    // Not shared, like the exclusive open of the original line: the flock of
    // openSerialExclusive keeps out every other open (root included, which
    // TIOCEXCL does not); TIOCEXCL keeps out programs that do not take the
    // lock. The programs ask the same function why a port did not open.
    int fd = os::openSerialExclusive(device).fd;
    if (fd < 0)
        return nullptr;
    ::ioctl(fd, TIOCEXCL);
    std::unique_ptr<TermiosPort> port(new TermiosPort(fd));

    // The results of the line set-up are not tested: the port is used with
    // what the device accepted, as on the original layer.
    termios tio{};
    if (line.keepPresentSettings)
        ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (auto s = speedConstant(speed)) {
        ::cfsetispeed(&tio, *s);
        ::cfsetospeed(&tio, *s);
    }
    ::tcsetattr(fd, TCSANOW, &tio);
    setModemLine(fd, TIOCM_DTR, line.dtrOn);
    setModemLine(fd, TIOCM_RTS, line.rtsOn);
    port->purge();
    return port;
}

TermiosPort::~TermiosPort() {
    if (fd_ >= 0) {
        ::tcflush(fd_, TCIOFLUSH);
        // Exclusive mode belongs to the device, not to this descriptor: clear
        // it, or the next document could not open the port while anything
        // else keeps the device open.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);  // drops the flock with it
    }
}

std::optional<std::uint8_t> TermiosPort::readByte() {
    std::uint8_t b = 0;
    ssize_t n;
    do {
        n = ::read(fd_, &b, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1)
        return b;
    return std::nullopt;
}

bool TermiosPort::waitReadable(std::uint32_t timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    std::int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        std::int64_t left = deadline - nowMs();
        if (left < 0)
            left = 0;
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && (p.revents & POLLIN))
            return true;
        if (r > 0) {
            // Hung up or in error with nothing to read: wait out the time
            // instead of letting the caller spin on an answer that cannot come.
            if (left > 0)
                ::poll(nullptr, 0, static_cast<int>(left));
        }
        return false;
    }
}

bool TermiosPort::write(const std::uint8_t* bytes, std::size_t count, std::uint32_t timeoutMs) {
    std::int64_t deadline = nowMs() + timeoutMs;
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        std::int64_t left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && !(p.revents & POLLOUT))
            return false;
    }
    return true;
}

void TermiosPort::purge() {
    ::tcflush(fd_, TCIOFLUSH);
}

}  // namespace korvex::driver
