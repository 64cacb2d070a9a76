#pragma once
// The printer status report `reportarerror`: after a fiscal document failed,
// one message per set bit of the printer status word, then one per set bit of
// the fiscal status word, each word in bit order 0 to 15, in the words both
// programs use (fiscal/status_words.h).
#include "fiscal/status_words.h"
#include "invoicing/core/printing/operator.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::invoicing::printing {

using fiscal::StatusWords;

// Reads both words from the printer (FP_ERROR1, then FP_ERROR2) and tells
// the operator each message. Sends no command. Gives the words read.
StatusWords reportarerror(extlib::FiscalPrinter& printer, Operator& op);

}  // namespace korvex::invoicing::printing
