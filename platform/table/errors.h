#pragma once
// Errors of the table engine carry stable codes, so that callers (and the error
// log) can tell a lock conflict from a damaged file.
#include <cerrno>
#include <cstring>
#include <source_location>
#include <stdexcept>
#include <string>

namespace korvex::table {

enum class ErrorCode {
    NotFound = 1,         // the table, field or record does not exist
    Locked = 2,           // a record or file lock is held by another
    HeldExclusively = 3,  // opened exclusively elsewhere, or exclusive use refused
    NotATable = 4,        // not a table, or its header is damaged
    IndexDamaged = 5,     // an index file is damaged (rebuilt where possible)
    ValueDoesNotFit = 6,  // a value does not fit its field
    MemoDamaged = 7,      // a memo block pointer or memo file is damaged
    IoError = 8,          // the operating system refused a read or write
    InvalidArgument = 9,  // a call that cannot be carried out as asked
};

// `line()` is the source line that raised it, so that the error log says
// where a failure deep in the engine arose.
class TableError : public std::runtime_error {
  public:
    TableError(ErrorCode code, const std::string& message,
               std::source_location where = std::source_location::current())
        : std::runtime_error(message), code_(code), where_(where) {}
    ErrorCode code() const { return code_; }
    long line() const { return static_cast<long>(where_.line()); }

  private:
    ErrorCode code_;
    std::source_location where_;
};

// The IoError of a system call that just failed: `what` it was about (a file,
// or the operation) and the system's reason for errno; its line is the
// caller's.
inline TableError systemError(const std::string& what,
                              std::source_location where = std::source_location::current()) {
    return TableError(ErrorCode::IoError, what + ": " + std::strerror(errno), where);
}

}  // namespace korvex::table
