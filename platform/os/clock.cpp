/*
 * Reads time, ticks and sleep from the platform and hands callers one program-wide clock, which
 * setClock can swap for another.
 */
#include "platform/os/clock.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace korvex::os {

std::string DateTime::yyyymmdd() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
    return buf;
}

std::string DateTime::hhmmss() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

std::uint32_t SystemClock::tickMs() {
    timespec ts{};
    // The monotonic clock does not jump when the date is set. Example of the wrap: from 0xFFFFFFF0
    // to 0x00000010 the unsigned difference is still 32 ms.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Callers compare ticks by unsigned difference, as with the 32-bit
    // counter they were written for, so wrapping is part of the contract.
    return static_cast<std::uint32_t>(ms);
}

void SystemClock::sleepMs(std::uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal ends nanosleep early with the rest in left, so the loop sleeps only what remains.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

DateTime SystemClock::now() {
    time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    DateTime d;
    // tm counts years from 1900 and months from 0.
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    d.hour = local.tm_hour;
    d.minute = local.tm_min;
    d.second = local.tm_sec;
    return d;
}

namespace {

SystemClock& systemClock() {
    static SystemClock c;
    return c;
}

std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& clock() {
    Clock* c = installed.load(std::memory_order_acquire);
    return c ? *c : systemClock();
}

void setClock(Clock* c) {
    // Release here pairs with acquire in clock(), so another thread sees the installed object
    // fully built.
    installed.store(c, std::memory_order_release);
}

}  // namespace korvex::os
