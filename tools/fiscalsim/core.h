#pragma once
// The simulated printer without its pseudo-terminal: bytes from the host go
// in, timed writes come out. Everything a test wants to see on the wire can be
// checked here without threads or a device.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fiscalsim/faults.h"
#include "tools/fiscalsim/frame.h"
#include "tools/fiscalsim/printer.h"

namespace korvex::fiscalsim {

// Wait `delayMs`, then write `bytes`.
struct Emission {
    int delayMs = 0;
    std::string bytes;
    bool operator==(const Emission&) const = default;
};

struct CoreOptions {
    int lineMs = 0;  // printing time per printed line
    PrinterOptions printer;
    // "rx" or "tx" and the bytes, for the byte log.
    std::function<void(std::string_view direction, std::string_view bytes)> byteLog;
    // Runs before each frame is handled: the place to read the control file.
    std::function<void()> beforeFrame;
};

class Core {
  public:
    Core(Family family, CoreOptions options);

    std::vector<Emission> receive(std::string_view bytes);
    // One control line; "" or why it was refused.
    std::string control(std::string_view line);

    Printer& printer() { return printer_; }
    const FaultPlan& plan() const { return plan_; }
    Family family() const { return family_; }

  private:
    void onFrame(const Frame& f, std::vector<Emission>& out);
    // The frame's answer through the per-frame faults; `resend` when it is the
    // last frame again.
    void answerFrame(const Frame& f, bool resend, std::vector<Emission>& out);
    // Puts a whole answer on the wire through the per-answer faults.
    std::string corrupt(const std::string& answer);
    void emit(std::vector<Emission>& out, int delayMs, std::string bytes);

    Family family_;
    CoreOptions opt_;
    FrameReader reader_;
    Printer printer_;
    FaultPlan plan_;
    std::optional<std::string> lastFrame_;
    std::string lastAnswer_;  // the answer to lastFrame_, as built
    std::string lastSent_;    // what a NAK from the host asks to hear again
};

}  // namespace korvex::fiscalsim
