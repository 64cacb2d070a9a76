/*
 * Reads the two status words once, so the messages told and the words returned come from the same
 * reading.
 */
#include "invoicing/core/printing/status_report.h"

namespace korvex::invoicing::printing {

StatusWords reportarerror(extlib::FiscalPrinter& printer, Operator& op) {
    const StatusWords w = fiscal::readStatusWords(printer);
    for (const fiscal::StatusMessage& m : fiscal::statusMessages(w.printer, w.fiscal))
        op.tell(Notice{m.title, m.text, Tone::Plain});
    return w;
}

}  // namespace korvex::invoicing::printing
