#pragma once
// The handler of the forms' error boundary in `korvex`: the error of an
// action goes to SYS_ERR (one row; the retry prompt while another station
// holds the log), and the operator is told that the action did not finish.
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace korvex::shell::forms {

// Where the log is looked for, in order (Windows-style folders).
using LogFolders = std::function<std::vector<std::string>()>;

// Installs the handler for the whole program.
void installErrorLog(LogFolders folders);

// What the handler does with one error; for the programs' own use where an
// error arises outside a guarded action.
void logActionError(const LogFolders& folders, const std::string& where,
                    const std::exception& error);

}  // namespace korvex::shell::forms
