#pragma once
// Errors of the table engine carry stable codes, so that callers (and the error
// log) can tell a lock conflict from a damaged file.
#include <cerrno>
#include <cstring>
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
// where a failure deep in the engine arose. The caller's line comes from
// __builtin_LINE() rather than std::source_location: the clang of the fuzz
// build has no std::source_location over this standard library.
class TableError : public std::runtime_error {
  public:
    TableError(ErrorCode code, const std::string& message, long line = __builtin_LINE())
        : std::runtime_error(message), code_(code), line_(line) {}
    ErrorCode code() const { return code_; }
    long line() const { return line_; }

  private:
    ErrorCode code_;
    long line_;
};

// The IoError of a system call that just failed: `what` it was about (a file,
// or the operation) and the system's reason for errno; its line is the
// caller's.
inline TableError systemError(const std::string& what, long line = __builtin_LINE()) {
    return TableError(ErrorCode::IoError, what + ": " + std::strerror(errno), line);
}

}  // namespace korvex::table
