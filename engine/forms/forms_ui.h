#pragma once
// The engine's rules tell the operator through the forms' interaction, and
// wait for refused locks without freezing the window.
#include <QString>
#include <chrono>
#include <functional>
#include <string>

#include "engine/core/ports.h"
#include "platform/table/lock_wait.h"

namespace korvex::engine::forms {

// Safe to call from the thread the cycle runs on: boxes and the window's
// lines are shown on the event-loop thread (a box waits there for its OK).
class FormsUi : public EngineUi {
  public:
    void tell(std::string_view text, Notice kind = Notice::System) override;
    void tellTitled(std::string_view title, std::string_view text) override;
    void note(std::string_view text) override;
    void blocked(std::string_view text) override;
    void stage(std::string_view text) override;

    // The window's side of note, blocked and stage.
    std::function<void(const QString&)> onNote, onBlocked, onStage;
};

// Runs `f` on the event-loop thread and waits for it.
void onEventLoopThread(const std::function<void()>& f);

// Runs `work` (a printer exchange) on a thread of its own while the event
// loop turns here: the window paints, its timers fire and the boxes `work`
// shows through FormsUi are served. Returns when `work` has ended; an error
// it threw goes to the error boundary as `where`.
void offEventLoop(const std::string& where, const std::function<void()>& work);

// A bounded retry of a refused lock (`attempts` in all, `interval` apart)
// that keeps the event loop running while it waits; no prompt.
table::LockWait eventLoopRetry(int attempts = 20,
                               std::chrono::milliseconds interval = std::chrono::milliseconds(250));

}  // namespace korvex::engine::forms
