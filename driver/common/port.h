#pragma once
// One open serial line, as the serial layer sees it. The termios port is the
// real one; the exchange is tested against in-memory ports that script the
// printer's side (install them with SerialLayer::setOpener).
#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvex::driver {

class Port {
  public:
    virtual ~Port() = default;
    // The handle the host sees (unique among the open ports of one library).
    virtual int handle() const = 0;
    // One byte when one is waiting; never waits.
    virtual std::optional<std::uint8_t> readByte() = 0;
    // Waits up to `timeoutMs` for a byte to be waiting; true when one is.
    virtual bool waitReadable(std::uint32_t timeoutMs) = 0;
    // Writes the bytes, waiting at most `timeoutMs` for the line to take them;
    // true when all of them went out.
    virtual bool write(const std::uint8_t* bytes, std::size_t count, std::uint32_t timeoutMs) = 0;
    // Drops what is waiting in both directions.
    virtual void purge() = 0;
};

}  // namespace korvex::driver
