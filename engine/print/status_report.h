#pragma once
// `reportarerror`: after a refused command, one message per set bit of the
// printer status word, then of the fiscal status word, as the printer
// answered the refused command.
#include "engine/core/ports.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::engine::print {

struct StatusWords {
    int printer = 0, fiscal = 0;
};
// The words it reported.
StatusWords reportPrinterState(extlib::FiscalPrinter& printer, EngineUi& ui);

}  // namespace korvex::engine::print
