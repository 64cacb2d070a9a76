#pragma once
// One document from its profile: the runner sends it over the driver
// interface, so the same road runs over the loaded epsonlink or hasarlink7
// and over a recording printer.
//
// What counts as printed: from the opening on every command is tested, and
// the first one the printer refuses fails the document there; then only the
// cancel is sent (no insurer payments, no trailer lines, no close, no
// drawer, no insurer document, no copies). Only a close the printer
// accepted, with a number above 0 read back, makes the document printed;
// only then are the drawers opened, the insurer document printed with that
// number and the pharmacy copies asked for. A port that does not open, a
// refused close and a close without a number leave the printer's state in
// doubt: the operator is told "document state unknown, check the printer"
// and the error log gets a row. A command name the library does not have
// sends nothing and is not a refusal.
#include <cstdint>
#include <string>

#include "engine/core/ports.h"
#include "engine/print/profile.h"
#include "engine/print/sale.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::engine::print {

inline constexpr std::string_view kStateUnknown = "document state unknown, check the printer";

struct PrintOutcome {
    enum class State {
        Printed,     // closed with `number`: re-key to `point` and `number`
        NotPrinted,  // refused before the close, or before anything was sent
        Unknown,     // the printer may or may not hold the document
    };
    State state = State::NotPrinted;
    std::string point;  // "A001", "B001", "T001"
    std::int64_t number = 0;
    bool rekey() const { return state == State::Printed; }
    static PrintOutcome of(State s) {
        PrintOutcome o;
        o.state = s;
        return o;
    }
};

// Prints one document. The trigger is the caller's (it is erased before
// this is called). Throws extlib::LoadError when the library is missing.
PrintOutcome runDocument(const Profile& profile, const Sale& sale,
                         const extlib::PrinterLoader& loader, EngineUi& ui, ErrorSink& log);

// The reply's field 3 as the number it holds (leading blanks, digits); 0
// when it holds none.
std::int64_t documentNumber(std::string_view field);

}  // namespace korvex::engine::print
