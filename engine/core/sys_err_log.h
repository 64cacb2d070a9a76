#pragma once
// The engine's error log: SYS_ERR in the data folder the settings name (the
// shared data folder before they are read). The engine runs unattended, so
// a log held by another station is retried a bounded number of times, never
// prompted; a row that still cannot be written goes to standard error.
#include <string>

#include "engine/core/ports.h"
#include "platform/os/paths.h"
#include "platform/table/lock_wait.h"

namespace korvex::engine {

class SysErrLog : public ErrorSink {
  public:
    explicit SysErrLog(
        const os::PathMapper& mapper,
        table::LockWait wait = table::LockWait::bounded(20, std::chrono::milliseconds(100)));
    void log(std::string_view procedure, long line, long number, std::string_view message) override;
    void useDataFolder(std::string_view rdbf) override;
    // The Windows-style path of the table the next row goes to.
    std::string tablePath() const;

  private:
    const os::PathMapper& mapper_;
    table::LockWait wait_;
    std::string folder_;
};

}  // namespace korvex::engine
