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
// number and the pharmacy copies asked for. A port that does not open sent
// nothing: the document was not printed, told with the port, its device and
// the reason. A refused close and a close without a number leave the
// printer's state in doubt: the operator is told fiscal::kStateUnknown, the
// error log gets a row, and the outcome carries the point sent and the last
// status words for the record of documents of unknown state. A command name
// the library does not have sends nothing and is not a refusal.
#include <cstdint>
#include <functional>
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

// What the caller does around one document.
struct RunHooks {
    // Called once the port is open, before the first command: the engine
    // erases its trigger here, so that a port that does not open keeps it
    // for the next tick. False: nothing is sent (the port is closed again).
    std::function<bool()> beforeSending;
    // Set when the port did not open, to the operator's message (port,
    // device, reason): nothing was sent, the document was not printed, and
    // the caller tells and logs it (the engine once per outage). Null: the
    // runner tells and logs it itself.
    std::string* portNotOpen = nullptr;
};

// Prints one document. Throws extlib::LoadError when the library is missing.
PrintOutcome runDocument(const Profile& profile, const Sale& sale,
                         const extlib::PrinterLoader& loader, EngineUi& ui, shell::ErrorLog& log,
                         const RunHooks& hooks = {});

}  // namespace korvex::engine::print
