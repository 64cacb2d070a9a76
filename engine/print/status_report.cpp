/*
 * Reads the printer's status words once, shows the operator each message they give, and returns
 * those same words to the caller.
 */
#include "engine/print/status_report.h"

namespace korvex::engine::print {

fiscal::StatusWords reportPrinterState(extlib::FiscalPrinter& printer, EngineUi& ui) {
    const fiscal::StatusWords w = fiscal::readStatusWords(printer);
    for (const fiscal::StatusMessage& m : fiscal::statusMessages(w.printer, w.fiscal))
        ui.tellTitled(m.title, m.text);
    return w;
}

}  // namespace korvex::engine::print
