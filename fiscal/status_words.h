#pragma once
// The two status words of a fiscal printer's reply and what each bit says,
// in the words both programs show: after a refused command, one message per
// set bit of the printer word, then one per set bit of the fiscal word, each
// word in bit order 0 to 15.
#include <string>
#include <vector>

#include "platform/extlib/fiscal_printer.h"

namespace korvex::fiscal {

inline constexpr const char* kPrinterWordTitle = "ESTADO DEL IMPRESOR FISCAL (1)";
inline constexpr const char* kFiscalWordTitle = "ESTADO DEL IMPRESOR FISCAL (2)";

struct StatusWords {
    int printer = 0, fiscal = 0;
    // "PPPP/FFFF" in hexadecimal, for the log.
    std::string text() const;
};

// FP_ERROR1, then FP_ERROR2: the words of the last reply. Sends no command.
StatusWords readStatusWords(extlib::FiscalPrinter& printer);

// `ft_isbiton`: bit `bit` (0-15) of the word's 16-bit form; a word passed as
// a negative number (the word minus 65536) tests the same bits.
bool ft_isbiton(int word, int bit);

// The entry texts (UTF-8) of bit n-1, n 1-16: "Impresora Fuera de Línea".
const std::string& printerWordText(int n);
const std::string& fiscalWordText(int n);

struct StatusMessage {
    std::string title;  // kPrinterWordTitle or kFiscalWordTitle
    std::string text;   // UTF-8: "Bit  4 Impresora Fuera de Línea"
};

// The messages for two status words, in the order they are shown.
std::vector<StatusMessage> statusMessages(int printerWord, int fiscalWord);

}  // namespace korvex::fiscal
