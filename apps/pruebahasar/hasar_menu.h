#pragma once
// The Hasar printer test menu `pruebahasar`: fixed sample documents, the Z
// closing and a non-fiscal document sent through hasarlink7 on COM1, chosen
// from a text-mode menu. No table, no configuration.
//
// Each document from its opening on is tested command by command: the first
// refusal prints the status report, sends the cancel alone and says the
// document was not printed (the commands before the opening, the buyer and
// the embark number, are not tested). A close refused, or an invoice or
// credit note closed without a number, leaves the printer's state in doubt.
// A refused Z closing prints the report too.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/extlib/fiscal_printer.h"

namespace korvex::pruebahasar {

inline constexpr const char* kLibrary = "\\korvex\\include\\hasarlink7";
inline constexpr const char* kPort = "COM1";
inline constexpr int kSpeed = 9600;
inline constexpr const char* kPortError = "Error en la apertura del puerto de comunicaciones";
inline constexpr const char* kPressAKey = "Presione una tecla para continuar";

enum class Procedure {
    CierreZ,
    ImprimirFactura_A,
    ImprimirFactura_B,
    ImprimirFactura_C,
    ImprimirNC_A,
    ImprimirNC_B,
    ImprimirNC_C,
    ImprimirNoFiscal,
};

struct MenuEntry {
    const char* text;
    std::optional<Procedure> procedure;  // none: "ESC = Salir" shows the menu again
};
extern const MenuEntry kMenu[9];

// The commands of one procedure, in order, and where its document opens
// (the index of the first command tested).
struct Commands {
    std::vector<std::string> texts;
    std::size_t opening = 0;
    bool numbered = false;  // an invoice or credit note: its close gives a number
};
Commands commandsOf(Procedure p);

// `ReportarError`: "Estado de la impresora:", the printer word's texts of
// the set bits, "Estado del controlador fiscal:", the fiscal word's; each
// line ended by CR LF.
std::string statusReport(extlib::FiscalPrinter& printer);

// What one procedure left to read: empty when the document was printed.
struct Outcome {
    bool printed = false;
    std::int64_t number = 0;  // the document's, when numbered and printed
    std::string screen;       // the report and the failure line, CR LF ended
};

// Loads the library, opens COM1, sends the procedure's commands, closes the
// port and releases the library. Throws extlib::LoadError when the library
// is missing.
Outcome runProcedure(Procedure p, const extlib::PrinterLoader& loader);

// The keys the menu takes.
enum class Key { Up, Down, Enter, Escape, Other };

// The terminal the menu runs on.
class Terminal {
  public:
    virtual ~Terminal() = default;
    virtual void write(const std::string& text) = 0;
    // The next key; nullopt at the end of the input.
    virtual std::optional<Key> key() = 0;
};

// Start: the port is tried once (a port that does not open prints the error
// line, with the port, device and reason, and returns 1). Then the menu
// until Esc or the end of the input; returns 0.
int runMenu(Terminal& terminal, const extlib::PrinterLoader& loader);

// The menu's screen with entry `selected` in reverse video.
std::string menuScreen(std::size_t selected);

}  // namespace korvex::pruebahasar
