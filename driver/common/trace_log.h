#pragma once
// The trace log of one library: a text file that every warning and error of
// the encoders, the frame sender and the exchange is appended to while
// tracing is on. Opened and closed per message, so that it can be read,
// copied or removed in between.
#include <cstdint>
#include <string>

#include "driver/common/traits.h"

namespace korvex::driver {

class TraceLog {
  public:
    static constexpr std::size_t kMaxPath = 255;
    static constexpr std::size_t kLineSize = 256;  // one formatted message, NUL included

    explicit TraceLog(const Traits& traits);

    // Sets the log path; nullptr keeps the path. A path longer than kMaxPath
    // is refused (false) and the previous path stays.
    bool setLogFile(const char* path);
    const std::string& logFile() const { return path_; }

    // Stores the low 16 bits of `flag`; gives the previous flag.
    int trace(int flag);
    std::uint16_t flag() const { return flag_; }
    bool tracing() const;

    // Formats one message (printf rules, cut to kLineSize - 1 characters) and
    // appends it while tracing is on. The format is always this program's own
    // text; outside texts go in as arguments and are written as they stand.
    void logMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends `text` as it is (no formatting).
    void logText(const char* text);

    // Where a log path lands: "c:\..." or "\..." through the path mapping, an
    // absolute local path as it is, a bare name in the process's current folder.
    static std::string localPath(const std::string& path);

  private:
    void append(const char* message);

    const Traits& traits_;
    std::string path_ = "debug.log";
    std::uint16_t flag_ = 0;
    char line_[kLineSize] = {};
};

}  // namespace korvex::driver
