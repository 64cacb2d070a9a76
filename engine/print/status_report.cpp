#include "engine/print/status_report.h"

#include "invoicing/core/printing/status_report.h"

namespace korvex::engine::print {

StatusWords reportPrinterState(extlib::FiscalPrinter& printer, EngineUi& ui) {
    StatusWords w;
    w.printer = printer.printerStatus();
    w.fiscal = printer.fiscalStatus();
    // The texts of the bits are invoicing's, so that both programs tell a
    // printer's state in the same words.
    for (const invoicing::printing::Notice& n :
         invoicing::printing::statusMessages(w.printer, w.fiscal))
        ui.tellTitled(n.title, n.text);
    return w;
}

}  // namespace korvex::engine::print
