/*
 * Builds the lock-waiting policies and carries them out. Each factory fills in a mode and the
 * settings that mode reads; run() then calls the caller's attempt until it is granted, the
 * callback gives up or the attempts run out. The policy holds no lock and run() changes none of
 * its fields, so one object can serve many calls.
 */
#include "platform/table/lock_wait.h"

#include <thread>

#include "platform/table/errors.h"

namespace korvex::table {

LockWait LockWait::untilGranted(std::function<bool()> idle, std::chrono::milliseconds interval) {
    LockWait w(Mode::UntilGranted);
    w.callback_ = std::move(idle);
    w.interval_ = interval;
    // 0 stands for no limit here; run() doesn't read the count in this mode.
    w.attempts_ = 0;
    return w;
}

LockWait LockWait::withPrompt(std::function<bool()> askRetry) {
    // Checked here because run() calls the callback unconditionally in this mode, and calling an
    // empty std::function throws.
    if (!askRetry)
        throw TableError(ErrorCode::InvalidArgument, "a lock prompt needs a callback");
    LockWait w(Mode::Prompt);
    w.callback_ = std::move(askRetry);
    w.attempts_ = 0;
    return w;
}

LockWait LockWait::bounded(int attempts, std::chrono::milliseconds interval) {
    if (attempts < 1)
        throw TableError(ErrorCode::InvalidArgument, "at least one attempt");
    LockWait w(Mode::Bounded);
    w.attempts_ = attempts;
    w.interval_ = interval;
    return w;
}

bool LockWait::run(const std::function<bool(bool blocking)>& attempt) const {
    switch (mode_) {
        case Mode::TryOnce:
            return attempt(false);
        case Mode::UntilGranted:
            // Only this path passes blocking = true. With an idle callback, each attempt must
            // return at once so that the callback gets its turn.
            if (!callback_)
                return attempt(true);
            for (;;) {
                if (attempt(false))
                    return true;
                if (!callback_())
                    return false;
                std::this_thread::sleep_for(interval_);
            }
        case Mode::Prompt:
            for (;;) {
                if (attempt(false))
                    return true;
                if (!callback_())
                    return false;
            }
        case Mode::Bounded:
            for (int i = 0; i < attempts_; ++i) {
                // Sleeps only between attempts: 3 attempts at 50 ms sleep 100 ms at most, with no
                // pause after the last refusal.
                if (i > 0)
                    std::this_thread::sleep_for(interval_);
                if (attempt(false))
                    return true;
            }
            return false;
    }
    return false;
}

}  // namespace korvex::table
