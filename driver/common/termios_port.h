#pragma once
// A serial device opened with termios.
#include <memory>
#include <string>

#include "driver/common/port.h"
#include "driver/common/traits.h"

namespace korvex::driver {

class TermiosPort : public Port {
  public:
    // Opens `device` exclusively (TIOCEXCL, and an flock that also keeps out a
    // second open by this or another process), raw 8N1 at `speed` with the
    // modem lines of `line`. nullptr when the device cannot be had.
    static std::unique_ptr<TermiosPort> open(const std::string& device, std::int32_t speed,
                                             const LineSettings& line);
    ~TermiosPort() override;

    int handle() const override { return fd_; }
    std::optional<std::uint8_t> readByte() override;
    bool waitReadable(std::uint32_t timeoutMs) override;
    bool write(const std::uint8_t* bytes, std::size_t count, std::uint32_t timeoutMs) override;
    void purge() override;

  private:
    explicit TermiosPort(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace korvex::driver
