#pragma once
// The command table of hasarlink: the three-letter codes, the four entries
// without a frame of their own, then the English aliases, each alias running
// its code's handler.
#include <cstddef>
#include <span>

#include "driver/common/driver.h"

namespace korvex::driver::hasar {

inline constexpr std::size_t kCodeCount = 55;
inline constexpr std::size_t kEntryCount = 2 * kCodeCount + 4;  // 114

// The entries in table order, without the end entry.
std::span<const CommandEntry> entries();
// The whole table: the entries and the end entry after them.
std::span<const CommandEntry> commandTable();

// The frame of "@Reprint": a copy of the last document.
int reprint(Driver& driver);

}  // namespace korvex::driver::hasar
