#pragma once
// An in-memory serial port for tests: bytes the "printer" sends are queued
// in `incoming`, bytes the driver writes land in `written`. A test scripts
// the far side through onWrite (called after each write) and onWait (called
// when the driver waits with nothing queued, e.g. to advance a fake clock).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "driver/common/port.h"
#include "driver/common/serial.h"

namespace korvex::driver::testing {

class MemoryPort : public Port {
  public:
    struct Line {
        std::deque<std::uint8_t> incoming;
        std::vector<std::uint8_t> written;
        // The write that fails (0-based count of written bytes), or -1 for none.
        long failAtByte = -1;
        int purges = 0;
        bool closed = false;
        std::function<void(Line&)> onWrite;
        std::function<void(Line&, std::uint32_t timeoutMs)> onWait;

        void send(std::initializer_list<std::uint8_t> bytes) {
            incoming.insert(incoming.end(), bytes);
        }
        void send(const std::vector<std::uint8_t>& bytes) {
            incoming.insert(incoming.end(), bytes.begin(), bytes.end());
        }
    };

    MemoryPort(int handle, std::shared_ptr<Line> line) : handle_(handle), line_(std::move(line)) {}
    ~MemoryPort() override { line_->closed = true; }

    int handle() const override { return handle_; }
    std::optional<std::uint8_t> readByte() override {
        if (line_->incoming.empty())
            return std::nullopt;
        std::uint8_t b = line_->incoming.front();
        line_->incoming.pop_front();
        return b;
    }
    bool waitReadable(std::uint32_t timeoutMs) override {
        if (line_->incoming.empty() && line_->onWait)
            line_->onWait(*line_, timeoutMs);
        return !line_->incoming.empty();
    }
    bool write(const std::uint8_t* bytes, std::size_t count, std::uint32_t) override {
        for (std::size_t i = 0; i < count; ++i) {
            if (line_->failAtByte >= 0 &&
                static_cast<long>(line_->written.size()) >= line_->failAtByte)
                return false;
            line_->written.push_back(bytes[i]);
        }
        if (line_->onWrite)
            line_->onWrite(*line_);
        return true;
    }
    void purge() override {
        ++line_->purges;
        line_->incoming.clear();
    }

  private:
    int handle_;
    std::shared_ptr<Line> line_;
};

// Makes `serial` open MemoryPorts: each open of a name gets the next handle
// from 100 on and the line the test keeps for that name; nullptr lines refuse.
inline std::shared_ptr<MemoryPort::Line> installMemoryPort(SerialLayer& serial,
                                                           std::string portName = "COM1") {
    auto line = std::make_shared<MemoryPort::Line>();
    auto next = std::make_shared<int>(100);
    serial.setOpener([line, next, portName](std::string_view name, std::int32_t,
                                            const LineSettings&) -> std::unique_ptr<Port> {
        if (name != portName)
            return nullptr;
        line->closed = false;
        return std::make_unique<MemoryPort>((*next)++, line);
    });
    return line;
}

}  // namespace korvex::driver::testing
