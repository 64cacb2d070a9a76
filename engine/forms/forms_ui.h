#pragma once
// The engine's rules tell the operator through the forms' interaction, and
// wait for refused locks without freezing the window.
#include <chrono>

#include "engine/core/ports.h"
#include "platform/table/lock_wait.h"

namespace korvex::engine::forms {

class FormsUi : public EngineUi {
  public:
    void tell(std::string_view text, Notice kind = Notice::System) override;
    void tellTitled(std::string_view title, std::string_view text) override;
};

// A bounded retry of a refused lock (`attempts` in all, `interval` apart)
// that keeps the event loop running while it waits; no prompt.
table::LockWait eventLoopRetry(int attempts = 20,
                               std::chrono::milliseconds interval = std::chrono::milliseconds(250));

}  // namespace korvex::engine::forms
