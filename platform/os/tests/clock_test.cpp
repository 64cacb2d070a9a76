/*
 * Tests how dates and times are written out, what the real clock reports, and how one clock can
 * stand in for another program-wide. The replacement test installs a clock of its own on its stack
 * and has to remove it again before returning, because clock() hands back that very object.
 */
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace korvex::os {
namespace {

// A clock the test drives: sleeping advances the tick instead of waiting.
class ManualClock : public Clock {
  public:
    std::uint32_t tickMs() override { return tick; }
    void sleepMs(std::uint32_t ms) override { tick += ms; }
    DateTime now() override { return date; }
    std::uint32_t tick = 0;
    DateTime date;
};

TEST(ClockTest, FormatsDatesAndTimesWithLeadingZeros) {
    DateTime d{2026, 12, 26, 5, 34, 27};
    EXPECT_EQ(d.yyyymmdd(), "20261226");
    EXPECT_EQ(d.hhmmss(), "05:34:27");
    // A year below 1000 is padded to four digits, 999 to 0999, so the text keeps its eight
    // characters.
    DateTime early{999, 1, 2, 0, 0, 9};
    EXPECT_EQ(early.yyyymmdd(), "09990102");
    EXPECT_EQ(early.hhmmss(), "00:00:09");
}

TEST(ClockTest, SystemClockSleepsAtLeastAsLongAsAsked) {
    SystemClock c;
    std::uint32_t before = c.tickMs();
    c.sleepMs(30);
    // Unsigned difference, as callers compare ticks across the wrap.
    EXPECT_GE(static_cast<std::uint32_t>(c.tickMs() - before), 30u);
}

TEST(ClockTest, SystemClockTellsLocalTime) {
    SystemClock c;
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    DateTime d = c.now();
    // tm_year counts from 1900 and tm_mon from 0: December 2026 is held as 126 and 11.
    EXPECT_EQ(d.year, local.tm_year + 1900);
    EXPECT_EQ(d.month, local.tm_mon + 1);
    EXPECT_EQ(d.day, local.tm_mday);
    EXPECT_GE(d.hour, 0);
    EXPECT_LE(d.hour, 23);
}

TEST(ClockTest, AnInstalledClockReplacesTheSystemOneUntilRemoved) {
    ManualClock manual;
    // Sixteen below the 32-bit wrap, so sleeping 0x20 carries the tick past zero to 0x10.
    manual.tick = 0xFFFFFFF0u;
    manual.date = {2025, 3, 1, 8, 0, 0};
    setClock(&manual);
    EXPECT_EQ(&clock(), &manual);
    clock().sleepMs(0x20);
    EXPECT_EQ(clock().tickMs(), 0x10u);
    EXPECT_EQ(clock().now().yyyymmdd(), "20250301");
    setClock(nullptr);
    EXPECT_NE(dynamic_cast<SystemClock*>(&clock()), nullptr);
}

}  // namespace
}  // namespace korvex::os
