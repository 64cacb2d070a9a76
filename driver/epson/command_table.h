#pragma once
// The epsonlink CommandTable: the 45 command names a command text may carry,
// in their order, each with the handler that reads the text's fields and
// calls its builder (builders.h). Ended by an entry without a name.
#include <span>

#include "driver/common/driver.h"

namespace korvex::driver::epson {

// The 45 entries and the end entry.
std::span<const CommandEntry> commandTable();

}  // namespace korvex::driver::epson
