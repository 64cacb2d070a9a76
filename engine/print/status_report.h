#pragma once
// `reportarerror`: after a refused command, one message per set bit of the
// printer status word, then of the fiscal status word, as the printer
// answered the refused command (fiscal/status_words.h).
#include "engine/core/ports.h"
#include "fiscal/status_words.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::engine::print {

// The words it reported.
fiscal::StatusWords reportPrinterState(extlib::FiscalPrinter& printer, EngineUi& ui);

}  // namespace korvex::engine::print
