#pragma once
// Opening the shared tables of the data folder named by the settings.
#include <string_view>

#include "engine/core/ports.h"
#include "engine/core/settings.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"

namespace korvex::engine {

// The table of `def` in the data folder, opened shared with every index of
// its owner's definition (order 1 in use when it has any).
table::Table openDataTable(const os::PathMapper& mapper, const EngineSettings& s,
                           const table::TableDef& def);

// Logs `error` as one SYS_ERR row for the procedure `where`.
void logFault(shell::ErrorLog& log, std::string_view where, const std::exception& error);

}  // namespace korvex::engine
