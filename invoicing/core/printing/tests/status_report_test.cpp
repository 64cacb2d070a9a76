/*
 * Checks that the report reads the two status words already held by the driver, without sending a
 * command, and gives the operator one text for each set bit.
 */
#include <gtest/gtest.h>

#include "invoicing/core/printing/status_report.h"
#include "invoicing/core/printing/tests/recording_operator.h"

namespace korvex::invoicing::printing {
namespace {

using extlib::testing::RecordingPrinter;
using testing::RecordingOperator;

TEST(StatusReport, ReadsTheWordsOfTheLastReplyAndSendsNothing) {
    RecordingPrinter printer;
    // Bits count from one: 0x0004 gives bit 3 of the first word, 0x8020 bits 6 and 16 of the
    // second.
    printer.refuse("@FACTSUBTOTAL", 0x0004, 0x8020);
    printer.open("COM1", 9600);
    printer.write("@FACTSUBTOTAL|N|SUB TOTAL");
    printer.clearCalls();
    RecordingOperator op;
    reportarerror(printer, op);
    EXPECT_EQ(printer.calls(), (std::vector<std::string>{"FP_ERROR1", "FP_ERROR2"}));
    EXPECT_EQ(op.texts(),
              (std::vector<std::string>{"Bit  3 Error en la Impresora",
                                        "Bit  6 Comando Inválido para el Estado Lógico del Equipo",
                                        "Bit 16 OR de bits 0-8 da 1 "}));
}

}  // namespace
}  // namespace korvex::invoicing::printing
