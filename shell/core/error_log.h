#pragma once
// The error log SYS_ERR and its writer `syserror`, shared by both programs:
// one row per error of an action, appended under the lock of the whole
// table.
#include <filesystem>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/table/lock_wait.h"

namespace korvex::shell {

// What the log records of one error. Texts are UTF-8; the writer stores
// them in the table's code page, cut to the widths of the fields.
struct ErrorRecord {
    std::string proced;  // the form and procedure ("frm_syserror.Borrar")
    long line = 0;       // 0 when the error does not say where it arose
    long number = 0;
    std::string message;
};

// An error raised by our own code that says its number and where it arose.
class ActionError : public std::runtime_error {
  public:
    ActionError(long number, const std::string& message,
                std::source_location where = std::source_location::current())
        : std::runtime_error(message), number_(number), where_(where) {}
    long number() const { return number_; }
    long line() const { return static_cast<long>(where_.line()); }

  private:
    long number_;
    std::source_location where_;
};

// The error numbers of this system's run time, as the log records them:
// a table-engine error its ErrorCode (1 to 9); a path that does not map 10;
// an operating-system error 1000 + its errno; an ActionError its own
// number; anything else 99.
inline constexpr long kPathErrorNumber = 10;
inline constexpr long kSystemErrorBase = 1000;
inline constexpr long kOtherErrorNumber = 99;

ErrorRecord errorRecord(std::string_view where, const std::exception& error);

// Where every subsystem's rules send an error-log row: one interface, so a
// rule of one subsystem called from another's logs to the same place with no
// adapter between. The programs put SYS_ERR behind it (`korvex` asks while
// another station holds the log, the unattended engine retries a bounded
// number of times); tests put a recorder.
class ErrorLog {
  public:
    virtual ~ErrorLog() = default;
    // Appends one row. A writer that cannot write it says so its own way
    // (the operator is told, or standard error); it may throw, so a rule
    // that must go on catches.
    virtual void record(const ErrorRecord& row) = 0;

    // One row for a refusal or fault our own code found: the line is the
    // caller's, so the log says where it arose without a number to keep.
    void log(std::string_view procedure, long number, std::string_view message,
             std::source_location where = std::source_location::current()) {
        record(ErrorRecord{std::string(procedure), static_cast<long>(where.line()), number,
                           std::string(message)});
    }

    // The program has read which data folder (Windows-style) it serves and
    // its log belongs there. A writer that looks the log up by folders of
    // its own ignores it.
    virtual void useDataFolder(std::string_view /*folder*/) {}
};

// The window shown while the log is locked by another station or program.
inline constexpr std::string_view kLogRetryPrompt =
    "INTENTANDO GRABAR.....SYS_ERR.DBF..<ENTER>=ReIntenta <ESC>=Sale ";

enum class LogResult { Written, GaveUp };

// Appends one row to the log at `file` (opened shared for the append and
// closed after it), stamped with the clock's date and HH:MM:SS (24-hour).
// `wait` decides what a refused lock does: the main program prompts with
// kLogRetryPrompt, the unattended engine retries a bounded number of times.
// GaveUp: nothing was written. TableError when the log cannot be opened or
// written.
LogResult syserror(const std::filesystem::path& file, const ErrorRecord& record,
                   const table::LockWait& wait);

}  // namespace korvex::shell
