#pragma once
// The handler of the forms' error boundary in `korvex`: the error of an
// action goes to SYS_ERR (one row; the retry prompt while another station
// holds the log), and the operator is told that the action did not finish.
#include <QString>
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "shell/core/error_log.h"

namespace korvex::shell::forms {

// Where the log is looked for, in order (Windows-style folders).
using LogFolders = std::function<std::vector<std::string>()>;

// Installs the handler for the whole program; `folders` is also where
// logSkippedWrite() writes.
void installErrorLog(LogFolders folders);

// Records a write that was skipped (a refused lock, a missing row) in the
// log; the form tells the operator itself. Empty when the row was written,
// else why it was not, to add to what the form tells.
// The row's line is the caller's.
QString logSkippedWrite(const std::string& where, long number, const std::string& message,
                        std::source_location at = std::source_location::current());

// The same writer as the rules' error log, for the core rules the forms
// call (re-key, cancel, stock movements): their rows go where the
// installed handler's go.
ErrorLog& sysErrLog();

// What the handler does with one error; for the programs' own use where an
// error arises outside a guarded action.
void logActionError(const LogFolders& folders, const std::string& where,
                    const std::exception& error);

}  // namespace korvex::shell::forms
