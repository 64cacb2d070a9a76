#pragma once
// The state of one loaded driver library and its command dispatch. A library
// module holds exactly one Driver (see host_functions.h); tests make their own.
#include <cstdint>
#include <span>

#include "driver/common/frame.h"
#include "driver/common/params.h"
#include "driver/common/reply.h"
#include "driver/common/serial.h"
#include "driver/common/trace_log.h"
#include "driver/common/traits.h"

namespace korvex::driver {

class Driver;

// A command handler: takes the whole command text (it reads its own fields
// with the accessors) and gives 0 when every step succeeded, else -1.
using Handler = int (*)(Driver& driver, const char* text);

// One entry of a CommandTable. A table is an ordered list; an entry without
// a name ends it (an entry with a name and no handler matches and gives -3).
struct CommandEntry {
    const char* name;
    Handler handler;
};

// The reply exchange that follows every sent frame (FTStatusEx of the family).
using ExchangeFn = int (*)(Driver& driver);

class Driver {
  public:
    static constexpr std::size_t kMaxCommandName = 31;

    Driver(const Traits& traits, std::span<const CommandEntry> table, ExchangeFn exchange);
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    const Traits& traits() const { return traits_; }
    SerialLayer& serial() { return serial_; }
    TraceLog& log() { return log_; }
    FrameBuilder& frame() { return frame_; }
    Reply& reply() { return reply_; }
    Params& params() { return params_; }
    std::span<const CommandEntry> commandTable() const { return table_; }

    // Runs one command text. In order: no current port, the library's code;
    // no text, its code; a name the table lacks (or an entry without a
    // handler), -3; otherwise the handler's result. Nothing is sent and no
    // reply state changes before the handler runs.
    int ProcessCommand(const char* text);

    // The table entry for a command name (whole name, letters without regard
    // to case), or nullptr.
    const CommandEntry* findCommand(const char* name) const;

    // The exchange after a sent frame; -1 when the library has none.
    int FTStatusEx();
    // The end of every builder: EndFrame, SendStream and the exchange, all of
    // them run; the OR of the results of SendStream and the exchange.
    int endSendExchange();

    // Accessors on the command text, as the handlers use them.
    const char* ParamString(const char* text, int n) { return params_.ParamString(text, n); }
    std::uint8_t ParamByte(const char* text, int n) { return params_.ParamByte(text, n); }
    int ParamInt(const char* text, int n) { return params_.ParamInt(text, n); }
    double ParamDouble(const char* text, int n) { return params_.ParamDouble(text, n); }

  private:
    const Traits& traits_;
    std::span<const CommandEntry> table_;
    ExchangeFn exchange_;
    SerialLayer serial_;
    TraceLog log_;
    FrameBuilder frame_;
    Reply reply_;
    Params params_;
};

}  // namespace korvex::driver
