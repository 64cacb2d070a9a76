#pragma once
// The engine's error log: SYS_ERR in the data folder the settings name (the
// shared data folder before they are read). The engine runs unattended, so
// a log held by another station is retried a bounded number of times, never
// prompted; a row that still cannot be written goes to standard error.
#include <functional>
#include <string>

#include "engine/core/ports.h"
#include "platform/os/paths.h"
#include "platform/table/lock_wait.h"

namespace korvex::engine {

class SysErrLog : public shell::ErrorLog {
  public:
    explicit SysErrLog(
        const os::PathMapper& mapper,
        table::LockWait wait = table::LockWait::bounded(20, std::chrono::milliseconds(100)));
    void record(const shell::ErrorRecord& row) override;
    void useDataFolder(std::string_view rdbf) override;
    // The Windows-style path of the table the next row goes to.
    std::string tablePath() const;
    // Told (once, until a row is written again) when a row cannot be
    // written; the engine's window says it. The text is the operator's.
    void setNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

  private:
    const os::PathMapper& mapper_;
    table::LockWait wait_;
    std::string folder_;
    std::function<void(const std::string&)> notice_;
    bool failing_ = false;
    void failed(const std::string& why);
};

}  // namespace korvex::engine
