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
// doubt: the operator is told fiscal::kStateUnknown and the error log gets
// a row. A command name the library does not have sends nothing and is not
// a refusal.
#include <cstdint>
#include <string>

#include "engine/core/ports.h"
#include "engine/print/profile.h"
#include "engine/print/sale.h"
#include "fiscal/attempt.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::engine::print {

using fiscal::kStateUnknown;
// The outcome with the document's point ("A001", "B001", "T001") when it
// was printed.
using fiscal::PrintOutcome;

// Prints one document. The trigger is the caller's (it is erased before
// this is called). Throws extlib::LoadError when the library is missing.
PrintOutcome runDocument(const Profile& profile, const Sale& sale,
                         const extlib::PrinterLoader& loader, EngineUi& ui, ErrorSink& log);

}  // namespace korvex::engine::print
