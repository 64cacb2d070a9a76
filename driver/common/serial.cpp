/*
 * Keeps the ports one library has opened and sends each read, write, wait or purge to the port
 * that is current. A name goes through the opener, which gives a port or null, and a port taken
 * into the list becomes current. From then on each operation looks its handle up with portFor, so
 * a handle other than the current one reaches no port. The list owns the ports: taking one out
 * destroys it.
 */
#include "driver/common/serial.h"

#include <algorithm>

#include "driver/common/termios_port.h"
#include "platform/os/paths.h"

namespace korvex::driver {

namespace {

// Turns the system name into a device path first. With no such device, or a device that cannot be
// had, the result is null, which openSerialPort reports as -1.
std::unique_ptr<Port> openTermios(std::string_view name, std::int32_t speed,
                                  const LineSettings& line) {
    auto device = os::serialDevice(name);
    if (!device)
        return nullptr;
    return TermiosPort::open(*device, speed, line);
}

}  // namespace

SerialLayer::SerialLayer(const LineSettings& line) : line_(line), opener_(&openTermios) {}

SerialLayer::~SerialLayer() {
    closeAll();
}

void SerialLayer::setOpener(Opener opener) {
    // Calling an empty std::function throws, so opener_ is kept callable at all times.
    opener_ = opener ? std::move(opener) : Opener(&openTermios);
}

int SerialLayer::openSerialPort(const char* name, std::int32_t speed) {
    if (!name)
        return -1;
    std::unique_ptr<Port> port = opener_(name, speed, line_);
    if (!port)
        return -1;
    int handle = port->handle();
    // Lookups go by handle number, so two ports with one number could not be told apart. The
    // refused port is destroyed on return and the current port stays as it was.
    if (handle < 0 || portFor(handle) ||
        std::any_of(ports_.begin(), ports_.end(),
                    [&](const auto& p) { return p->handle() == handle; }))
        return -1;
    // Drops bytes that were waiting before the open, so they are not read as the start of an
    // answer.
    port->purge();
    ports_.push_back(std::move(port));
    current_ = handle;
    return handle;
}

int SerialLayer::closeSerialPort(int handle) {
    if (handle != -1 && handle == current_) {
        auto it = std::find_if(ports_.begin(), ports_.end(),
                               [&](const auto& p) { return p->handle() == handle; });
        if (it != ports_.end()) {
            (*it)->purge();
            ports_.erase(it);
        }
    }
    current_ = -1;
    return 0;
}

Port* SerialLayer::portFor(int handle) const {
    if (handle == -1 || handle != current_)
        return nullptr;
    // setCurrentPort takes any number, so being current does not prove that the port exists; the
    // list decides.
    for (const auto& p : ports_)
        if (p->handle() == handle)
            return p.get();
    return nullptr;
}

int SerialLayer::checkPort(int handle) const {
    return portFor(handle) ? 0 : -1;
}

int SerialLayer::serialRead(int handle, int* status) {
    // The status tells a received zero byte (0, result 0) from no byte at all (-1, result 0).
    int st = -1;
    int result = 0;
    if (Port* p = portFor(handle)) {
        if (auto b = p->readByte()) {
            st = 0;
            result = *b;
        }
    }
    if (status)
        *status = st;
    return result;
}

int SerialLayer::serialWrite(int handle, std::uint8_t byte) {
    Port* p = portFor(handle);
    if (!p)
        return -1;
    return p->write(&byte, 1, line_.writeTimeoutMs) ? 0 : -1;
}

int SerialLayer::serialReadStr(int handle, std::uint8_t* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0)
        return 0;
    std::size_t n = 0;
    // Leaves room for the NUL: a capacity of 8 takes at most 7 bytes.
    while (n + 1 < capacity) {
        int status = -1;
        int b = serialRead(handle, &status);
        if (status != 0)
            break;
        buffer[n++] = static_cast<std::uint8_t>(b);
    }
    buffer[n] = 0;
    return static_cast<int>(n);
}

int SerialLayer::serialSend(int handle, const std::uint8_t* buffer, std::size_t count) {
    Port* p = portFor(handle);
    if (!p || (!buffer && count))
        return -1;
    if (count == 0)
        return 0;
    return p->write(buffer, count, line_.writeTimeoutMs) ? 0 : -1;
}

int SerialLayer::serialWriteStr(int handle, const char* text) {
    if (!text)
        return 0;
    // Each byte is a write with its own timeout. On a failure the bytes before it have already
    // gone out.
    for (const char* c = text; *c; ++c)
        if (serialWrite(handle, static_cast<std::uint8_t>(*c)) != 0)
            return -1;
    return 0;
}

bool SerialLayer::waitForByte(int handle, std::uint32_t timeoutMs) {
    Port* p = portFor(handle);
    return p && p->waitReadable(timeoutMs);
}

void SerialLayer::purgePort(int handle) {
    if (Port* p = portFor(handle))
        p->purge();
}

void SerialLayer::closeAll() {
    ports_.clear();
    current_ = -1;
}

}  // namespace korvex::driver
