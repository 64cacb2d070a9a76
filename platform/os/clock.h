#pragma once
// Time behind one interface so that tests control it: a millisecond tick
// counter that wraps like the platform's 32-bit one, sleep, and today's date.
#include <cstdint>
#include <string>

namespace korvex::os {

struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    std::string yyyymmdd() const;  // "20261226"
    std::string hhmmss() const;    // "05:34:27"
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::uint32_t tickMs() = 0;  // wraps at 2^32
    virtual void sleepMs(std::uint32_t ms) = 0;
    virtual DateTime now() = 0;  // local time
};

class SystemClock : public Clock {
  public:
    std::uint32_t tickMs() override;
    void sleepMs(std::uint32_t ms) override;
    DateTime now() override;
};

// The program-wide clock; a SystemClock unless a test installed another.
Clock& clock();
// Installs `c` (not owned) as the program-wide clock; nullptr restores the system clock.
void setClock(Clock* c);

}  // namespace korvex::os
