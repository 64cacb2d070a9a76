#pragma once
// The operator reads Spanish. The engine's errors carry technical English
// (kept for SYS_ERR and the trace); this one table turns each error code and
// each operating-system reason into the text shown on screen.
#include <exception>
#include <string>

#include "platform/table/errors.h"

namespace korvex::table {

// The Spanish text (UTF-8, in capitals) for an error of the engine, of the
// operating system (std::system_error, std::filesystem) or of memory; any
// other exception's own text is kept, since those are written for the
// operator where they are raised.
std::string operatorText(const std::exception& error);

// The same for a code and the engine's English message.
std::string operatorText(ErrorCode code, const std::string& message);

// The operating system's reason for `err` (an errno value), in Spanish.
std::string systemReason(int err);

}  // namespace korvex::table
