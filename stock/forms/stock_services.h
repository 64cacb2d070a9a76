#pragma once
// What the stock forms share: where their tables are, the SYS_ERR reporter
// of the stock rules, and the standard prompt of a refused lock.
#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/table/lock_wait.h"
#include "stock/core/movement.h"

namespace korvex::stock::forms {

// The shared data folder of STOCK, DESCUENT, PROVE and TABLA.
inline constexpr std::string_view kStockDataFolder = "\\oldsys\\prg\\dbf";
// The workstation's own work folder: TSTO04, tmpcagasto, WORKF0, the backups.
inline constexpr std::string_view kLocalWorkFolder = "\\korvex\\data";

// The table `name` in the data folder, mapped; TableError NotFound when the
// folder does not hold it.
std::filesystem::path dataTable(std::string_view name);
// The table `name` in the folder of the data-folder map's item-1 row,
// found without changing the process's folder; nullopt after telling the
// operator (naming the folder) and logging under `procedure` that the map
// has no such row or the folder no such table.
std::optional<std::filesystem::path> mappedDataTable(const std::string& procedure,
                                                     std::string_view name);
// The work folder, mapped (created when missing).
std::filesystem::path localWorkFolder();

// Appends the SYS_ERR row of a problem the stock rules met (the shell's
// writer, as every form's).
shell::ErrorLog& sysErrReporter();

// The standard prompt: "<what> <ENTER>=ReIntenta <ESC>=Sale"; Enter retries,
// Esc gives up.
table::LockWait lockPrompt(const QString& what);
// A short bounded retry without a prompt, for rows that are written by the
// way (the units-per-pack repair).
table::LockWait shortRetry();

}  // namespace korvex::stock::forms
