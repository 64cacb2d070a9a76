#pragma once
// The engine's printer buttons: X report, Z closing, cancel of an open
// fiscal document. They talk to the printer directly and touch no voucher.
#include <string>
#include <vector>

#include "engine/core/ports.h"
#include "engine/core/settings.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::engine {

enum class PrinterFamily { Epson, Hasar, None };

// Hasar 615 and 715 get the Hasar commands through hasarlink7; the Epson
// codes the Epson ones through epsonlink; MATRIZ and unknown codes have no
// printer to talk to.
PrinterFamily familyOf(std::string_view sigla);
// The engine folder's library of the family.
std::string_view libraryOf(PrinterFamily family);

enum class Closing { X, Z, Cancel };

// The command texts, in order, for a family (none for PrinterFamily::None).
std::vector<std::string> closingCommands(PrinterFamily family, Closing kind);

// The status report after a refused command (`reportarerror`): one box per
// set bit of the printer word, then of the fiscal word.
void reportStatus(EngineUi& ui, int printerWord, int fiscalWord);

struct ClosingOutcome {
    bool sent = false;  // commands reached the driver
    bool done = false;  // every command was accepted ("Terminado" shown)
    // The engine ends after a closing or cancel that ran; a site without a
    // printer sends nothing and keeps running.
    bool endProgram = false;
};

// Loads the family's library for this one action and releases it after.
ClosingOutcome runClosing(Closing kind, const EngineSettings& settings,
                          const extlib::PrinterLoader& load, EngineUi& ui, shell::ErrorLog& log);

}  // namespace korvex::engine
