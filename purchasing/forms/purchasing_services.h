#pragma once
// What the purchasing forms share: where their tables are, the standard lock
// prompt, and a write that was skipped told and logged.
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/table/errors.h"
#include "platform/table/lock_wait.h"

namespace korvex::purchasing::forms {

// A table of the legacy data folder \oldsys\prg\dbf (".dbf" added).
std::filesystem::path legacyTable(std::string_view name);

// The standard prompt while a row or table is locked elsewhere: Enter
// retries, Esc gives up.
table::LockWait lockPrompt();

// A write that did not happen: told to the operator with `text` and logged
// in SYS_ERR with `detail` (English, for the log) under `where`.
void tellSkipped(const std::string& where, const QString& text, const std::string& detail,
                 table::ErrorCode code = table::ErrorCode::Locked);

// Stored bytes (Windows-1252) for the screen, trailing blanks dropped, and
// back.
QString shown(std::string_view stored);
std::string stored(const QString& typed);

}  // namespace korvex::purchasing::forms
