#pragma once
// The printer status report `reportarerror`: after a fiscal document failed,
// one message per set bit of the printer status word, then one per set bit of
// the fiscal status word, each word in bit order 0 to 15.
#include <string>
#include <vector>

#include "invoicing/core/printing/operator.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::invoicing::printing {

inline constexpr const char* kPrinterWordTitle = "ESTADO DEL IMPRESOR FISCAL (1)";
inline constexpr const char* kFiscalWordTitle = "ESTADO DEL IMPRESOR FISCAL (2)";

// `ft_isbiton`: bit `bit` (0-15) of the word's 16-bit form; a word passed as
// a negative number (the word minus 65536) tests the same bits.
bool ft_isbiton(int word, int bit);

// The entry texts (UTF-8) of bit n-1, n 1-16: "Impresora Fuera de Línea".
const std::string& printerWordText(int n);
const std::string& fiscalWordText(int n);

// The messages for two status words, in the order they are shown:
// "Bit  4 Impresora Fuera de Línea" titled kPrinterWordTitle, and so on.
std::vector<Notice> statusMessages(int printerWord, int fiscalWord);

struct StatusWords {
    int printer = 0, fiscal = 0;
};

// Reads both words from the printer (FP_ERROR1, then FP_ERROR2) and tells
// the operator each message. Sends no command. Gives the words read.
StatusWords reportarerror(extlib::FiscalPrinter& printer, Operator& op);

}  // namespace korvex::invoicing::printing
