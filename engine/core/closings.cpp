/*
 * Turns a press of a printer button into a command sequence and runs it in one sitting: load the
 * driver, open the port, write the commands, close, release. The printer code in the settings
 * picks the family, which picks both the library and the command texts. The first failure ends the
 * run, is told to the user and is logged, while a code without a printer is only told. The outcome
 * tells the caller how far the run came.
 */
#include "engine/core/closings.h"

#include "engine/core/data_tables.h"
#include "fiscal/attempt.h"
#include "fiscal/command_text.h"
#include "fiscal/service_texts.h"
#include "fiscal/status_words.h"

namespace korvex::engine {

namespace {

// Cancel leaves the switch and takes the final return, so there is no default and a compiler can
// warn when a new Closing has no case.
const fiscal::ServiceTexts& texts(Closing kind) {
    switch (kind) {
        case Closing::X:
            return fiscal::serviceTexts(fiscal::ServiceAction::XReport);
        case Closing::Z:
            return fiscal::serviceTexts(fiscal::ServiceAction::ZClosing);
        case Closing::Cancel:
            break;
    }
    return fiscal::serviceTexts(fiscal::ServiceAction::CancelDocument);
}

const char* actionName(Closing kind) {
    return texts(kind).name;
}

const char* where(Closing kind) {
    switch (kind) {
        case Closing::X:
            return "rudizadacalT.Command3";
        case Closing::Z:
            return "rudizadacalT.Command4";
        case Closing::Cancel:
            return "rudizadacalT.Command6";
    }
    return "";
}

}  // namespace

// Matches the whole code, case included; an empty or unknown one gives None.
PrinterFamily familyOf(std::string_view sigla) {
    if (sigla == "HAS615" || sigla == "HAS715")
        return PrinterFamily::Hasar;
    if (sigla == "EPU220" || sigla == "EPU220A" || sigla == "EPU220T" || sigla == "EP2000")
        return PrinterFamily::Epson;
    return PrinterFamily::None;
}

// None would get the Epson library too, so runClosing turns None away before asking.
std::string_view libraryOf(PrinterFamily family) {
    return family == PrinterFamily::Hasar ? kHasarLibrary : kEpsonLibrary;
}

std::vector<std::string> closingCommands(PrinterFamily family, Closing kind) {
    std::vector<std::string> cmds;
    if (family == PrinterFamily::Hasar) {
        for (int line = 11; line <= 20; ++line)
            cmds.push_back("@SetHeaderTrailer|" + std::to_string(line) + "|" + fiscal::kDelField);
        cmds.push_back(kind == Closing::X   ? "@DailyClose|X"
                       : kind == Closing::Z ? "@DailyClose|Z"
                                            : "@Cancel");
    } else if (family == PrinterFamily::Epson) {
        cmds.push_back(kind == Closing::X   ? "@CIERREX|P"
                       : kind == Closing::Z ? "@CIERREZ|P"
                                            : "@FACTCANCEL");
    }
    return cmds;
}

void reportStatus(EngineUi& ui, int printerWord, int fiscalWord) {
    // The texts of each status bit are both programs', so that they tell a
    // printer's state in the same words.
    for (const fiscal::StatusMessage& m : fiscal::statusMessages(printerWord, fiscalWord))
        ui.tellTitled(m.title, m.text);
}

ClosingOutcome runClosing(Closing kind, const EngineSettings& settings,
                          const extlib::PrinterLoader& load, EngineUi& ui, shell::ErrorLog& log) {
    ClosingOutcome out;
    PrinterFamily family = familyOf(settings.sigla);
    if (family == PrinterFamily::None) {
        ui.tell(std::string(actionName(kind)) + ": el codigo de impresor \"" + settings.sigla +
                "\" no tiene impresor fiscal; no se envio ningun comando");
        return out;
    }
    // Set before the driver is loaded, so a failed load, a port that does not open and a refused
    // command end the program as well.
    out.endProgram = true;
    std::unique_ptr<extlib::FiscalPrinter> driver;
    try {
        driver = load(libraryOf(family));
    } catch (const std::exception& e) {
        logFault(log, where(kind), e);
        ui.tell(std::string(actionName(kind)) + " NO SE REALIZO: no se pudo cargar el driver (" +
                e.what() + ")");
        return out;
    }
    // Released on every road out, so the port and the module never stay taken.
    struct Release {
        // Declared after the driver pointer and so destroyed before it, while the printer still
        // exists. Exceptions are swallowed because one leaving a destructor would terminate the
        // program.
        extlib::FiscalPrinter& p;
        ~Release() {
            try {
                p.release();
            } catch (...) {
            }
        }
    } release{*driver};
    int handle = driver->open(settings.comn, 9600);
    if (handle == fiscal::kPortNotOpened) {
        std::string text = std::string(actionName(kind)) +
                           " NO SE REALIZO: no se pudo abrir el puerto " + settings.comn;
        log.log(where(kind), kErrPrinter, text);
        ui.tell(text);
        return out;
    }
    // Set before the first write, so it stays true even if that command is refused.
    out.sent = true;
    bool refused = false;
    std::string failed;
    for (const std::string& cmd : closingCommands(family, kind)) {
        if (driver->write(cmd) != fiscal::kAccepted) {
            refused = true;
            // Copied because the command list ends with the loop. The message cuts it at the first
            // bar: "@DailyClose|Z" shows as "@DailyClose", while "@FACTCANCEL" has no bar and
            // stays whole.
            failed = cmd;
            break;
        }
    }
    // Both words are read while the port is still open, and only after a refusal.
    int w1 = refused ? driver->printerStatus() : 0;
    int w2 = refused ? driver->fiscalStatus() : 0;
    // hasarlink7 closes its own port without an argument.
    driver->close(family == PrinterFamily::Hasar ? std::nullopt : std::optional<int>(handle));
    if (refused) {
        // What the printer said, before the failure itself.
        reportStatus(ui, w1, w2);
        std::string text = std::string(actionName(kind)) + " NO SE REALIZO: el impresor rechazo " +
                           failed.substr(0, failed.find('|'));
        log.log(where(kind), kErrPrinter, text);
        ui.tell(text);
        return out;
    }
    out.done = true;
    ui.tell(texts(kind).done, Notice::Information);
    return out;
}

}  // namespace korvex::engine
