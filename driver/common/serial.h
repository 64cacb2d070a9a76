#pragma once
// The serial port layer of one library: the library's one current port, and
// the ports it opened. Handles are plain integers (-1: none), as the host
// sees them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "driver/common/port.h"
#include "driver/common/traits.h"

namespace korvex::driver {

class SerialLayer {
  public:
    // Opens a port by its system name ("COM1"); nullptr when it cannot be had.
    using Opener = std::function<std::unique_ptr<Port>(std::string_view name, std::int32_t speed,
                                                       const LineSettings& line)>;

    explicit SerialLayer(const LineSettings& line);
    ~SerialLayer();  // closes every port still open, the current one and any lost track of
    SerialLayer(const SerialLayer&) = delete;
    SerialLayer& operator=(const SerialLayer&) = delete;

    // Replaces how ports are opened (tests); an empty opener restores the
    // termios one over korvex::os::serialDevice.
    void setOpener(Opener opener);

    // The handle of the newly opened port, which becomes current, or -1
    // (nothing changes then). A port opened before stays open but unused.
    int openSerialPort(const char* name, std::int32_t speed);
    // Closes the port when `handle` is the current one; in every case no port
    // is current afterwards. Always 0.
    int closeSerialPort(int handle);

    // At most one byte, never waiting: status 0 and the byte, or status -1.
    int serialRead(int handle, int* status);
    int serialWrite(int handle, std::uint8_t byte);  // 0, or -1
    // Reads the waiting bytes into `buffer` (at most capacity - 1 of them; the
    // rest stay waiting), ends them with a NUL, gives their number.
    int serialReadStr(int handle, std::uint8_t* buffer, std::size_t capacity);
    int serialSend(int handle, const std::uint8_t* buffer, std::size_t count);  // 0, or -1
    int serialWriteStr(int handle, const char* text);                           // 0, or -1
    // Waits up to `timeoutMs` for a byte on the current port; false for
    // another handle. For an exchange that waits instead of polling.
    bool waitForByte(int handle, std::uint32_t timeoutMs);

    int checkPort(int handle) const;  // 0 for the current port, else -1
    int currentPort() const { return current_; }
    void setCurrentPort(int handle) { current_ = handle; }
    void purgePort(int handle);

    const LineSettings& line() const { return line_; }
    std::size_t openCount() const { return ports_.size(); }
    // Closes every port (library release).
    void closeAll();

  private:
    Port* portFor(int handle) const;  // the current port when `handle` is it

    LineSettings line_;
    Opener opener_;
    std::vector<std::unique_ptr<Port>> ports_;
    int current_ = -1;
};

}  // namespace korvex::driver
