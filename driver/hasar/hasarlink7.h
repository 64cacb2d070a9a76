#pragma once
// Our stand-in for the outside driver of the Hasar 615/715 printers: the
// hasarlink framework and table, plus the pharmacy copies command.
#include <span>

#include "driver/common/driver.h"

namespace korvex::driver::hasar {

// "@DNFHFarmacias|n|": the additional copies of the document just closed,
// one reprint each; nothing for 0. 0 when every reprint was accepted, else -1.
int dnfhFarmacias(Driver& driver, const char* text);

// The hasarlink table with "@DNFHFarmacias" after its entries, then the end entry.
std::span<const CommandEntry> hasarlink7Table();

}  // namespace korvex::driver::hasar
