#pragma once
// The simulated printer on a pseudo-terminal, on a thread of its own.
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/fiscalsim/core.h"

namespace korvex::fiscalsim {

struct Options {
    std::string journalPath;             // JSON lines, appended; "" keeps them in memory only
    std::string byteLogPath;             // "rx ..."/"tx ..." lines, appended
    std::string controlPath;             // control commands, read on before each frame
    std::string statePath;               // numbers kept between runs
    int baud = 0;                        // 0: no pacing
    int lineMs = 0;                      // printing time per line
    std::function<std::time_t()> clock;  // the printer's clock; time() when empty
};

class Simulator {
  public:
    explicit Simulator(Family family, Options options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal, starts answering, and gives the device path
    // the host opens. Throws std::runtime_error when no pseudo-terminal opens.
    std::string start();
    void stop();
    const std::string& devicePath() const { return path_; }

    // Control lines (README.md), applied before the next frame is handled.
    // Gives "" or the first line's complaint.
    std::string control(std::string_view lines);

    std::vector<std::string> journal() const;  // every journal line so far
    long lastNumber(const std::string& counter) const;

  private:
    void run();
    void readControlFile();
    void perform(const std::vector<Emission>& es);
    bool sleepUntil(std::chrono::steady_clock::time_point t);  // false when stopping
    bool writePaced(const std::string& bytes);
    void logBytes(std::string_view dir, std::string_view bytes);

    Family family_;
    Options opt_;
    std::unique_ptr<Core> core_;
    mutable std::mutex mu_;  // guards core_ and journal_
    std::vector<std::string> journal_;
    int master_ = -1, slave_ = -1;
    int wake_[2] = {-1, -1};
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex sleepMu_;
    std::condition_variable sleepCv_;
    std::chrono::steady_clock::time_point inboundFree_{};
    long controlOffset_ = 0;
    std::string controlPartial_;
};

}  // namespace korvex::fiscalsim
