#pragma once
// What a caller does when a lock is refused: a policy object handed to every
// call that takes a lock. The forms layer builds `withPrompt` on the standard
// retry prompt (`forms::lockPrompt`, Enter retries, Esc gives up); the
// unattended engine uses
// `bounded`; a Qt caller waiting without a limit passes an idle callback that
// keeps its event loop alive.
#include <chrono>
#include <functional>

namespace korvex::table {

class LockWait {
  public:
    enum class Mode { TryOnce, UntilGranted, Prompt, Bounded };

    // One attempt. The default everywhere.
    static LockWait tryOnce() { return LockWait(Mode::TryOnce); }
    // Retries until granted. Without `idle` the thread blocks in the kernel
    // until the lock is free; with it, `idle` runs between attempts (every
    // `interval`) and returning false gives up (the user pressed Esc).
    static LockWait untilGranted(
        std::function<bool()> idle = {},
        std::chrono::milliseconds interval = std::chrono::milliseconds(50));
    // After each refused attempt `askRetry` is called: true tries again,
    // false gives up.
    static LockWait withPrompt(std::function<bool()> askRetry);
    // Up to `attempts` attempts in all, `interval` apart; no prompt.
    static LockWait bounded(int attempts, std::chrono::milliseconds interval);

    Mode mode() const { return mode_; }
    int attempts() const { return attempts_; }
    std::chrono::milliseconds interval() const { return interval_; }

    // Runs `attempt` (returns true when granted; `blocking` asks it to wait in
    // the kernel) by this policy. True when the lock was granted.
    bool run(const std::function<bool(bool blocking)>& attempt) const;

  private:
    explicit LockWait(Mode m) : mode_(m) {}
    Mode mode_;
    int attempts_ = 1;
    std::chrono::milliseconds interval_{0};
    std::function<bool()> callback_;
};

}  // namespace korvex::table
