/*
 * Sends single service commands to a recording printer and compares the complete sequence of
 * calls, then checks the texts built for the memory report. A Fixture ties together the printer,
 * the operator and the log, and its context goes to runServiceCommand, which loads the library,
 * opens the port, writes one command, closes and releases. When the command is refused, the status
 * is read and told to the operator before the port closes. Failures also leave a row in the log,
 * while accepted commands leave neither notice nor row. The memory report tests need no printer,
 * since memoryReportByZ just returns a library and a command.
 */
#include <gtest/gtest.h>

#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/printing/tests/recording_operator.h"
#include "invoicing/core/rekey.h"
#include "tests/support/recording_log.h"

namespace korvex::invoicing::printing {
namespace {

using extlib::testing::RecordingPrinter;
using testing::RecordingOperator;
using Calls = std::vector<std::string>;

using LogRecorder = test_support::RecordingLog;

// The operator keeps a pointer to the printer beside it, so the printer is declared first and a
// copied Fixture would still point at the old one. ctx() also hands out pointers to the members,
// so the Fixture must outlive the call that uses it.
struct Fixture {
    RecordingPrinter printer;
    RecordingOperator op{&printer};
    LogRecorder log;
    ServiceContext ctx() { return {printer.loader(), &op, &log, "frm_cierres_epson.Command1"}; }
};

TEST(ServiceCommand, EachClosingSendsExactlyItsCommand) {
    const std::pair<Closing, std::string> cases[] = {{Closing::X, "@CIERREX|P"},
                                                     {Closing::Z, "@CIERREZ|P"},
                                                     {Closing::Cancel, "@FACTCANCELA"},
                                                     {Closing::Drawer1, "@ABRECAJON1"}};
    for (const auto& [closing, text] : cases) {
        // A new Fixture in each round, so the calls of one closing do not run into the next.
        Fixture f;
        ServiceResult r =
            runServiceCommand(f.ctx(), kEpsonLibrary, "COM1", closingCommand(closing));
        EXPECT_EQ(r.status, ServiceStatus::Accepted);
        EXPECT_EQ(f.printer.calls(),
                  (Calls{"load c:\\korvex\\include\\epsonlink", "FP_OPEN COM1 9600",
                         "FP_WRITE " + text, "FP_CLOSE 7", "release"}));
        EXPECT_TRUE(f.op.notices.empty());
        EXPECT_TRUE(f.log.rows.empty());
    }
}

TEST(ServiceCommand, RefusalShowsTheStatusReportWhileThePortIsOpenAndIsLogged) {
    Fixture f;
    // Bits 5 and 15 are set, counting from 0. The report counts from 1, hence "Bit  6" and "Bit
    // 16" below.
    f.printer.refuse("@CIERREZ", 0, 0x8020);
    ServiceResult r = runServiceCommand(f.ctx(), kEpsonLibrary, "COM1", "@CIERREZ|P");
    EXPECT_EQ(r.status, ServiceStatus::Refused);
    // The timeline mixes notices with printer calls, which is what proves that the operator is
    // told after both error reads and before FP_CLOSE.
    EXPECT_EQ(f.op.timeline(),
              (Calls{"load c:\\korvex\\include\\epsonlink", "FP_OPEN COM1 9600",
                     "FP_WRITE @CIERREZ|P", "FP_ERROR1", "FP_ERROR2",
                     "tell Bit  6 Comando Inválido para el Estado Lógico del Equipo",
                     "tell Bit 16 OR de bits 0-8 da 1 ", "FP_CLOSE 7", "release"}));
    ASSERT_EQ(f.log.rows.size(), 1u);
    EXPECT_EQ(f.log.rows[0].proced, "frm_cierres_epson.Command1");
    EXPECT_NE(f.log.rows[0].message.find("@CIERREZ|P"), std::string::npos);
}

TEST(ServiceCommand, PortNotOpeningSendsNothingAndIsLogged) {
    Fixture f;
    f.printer.openResult(-1);
    ServiceResult r = runServiceCommand(f.ctx(), kEpsonLibrary, "COM3", "@CIERREX|P");
    EXPECT_EQ(r.status, ServiceStatus::PortNotOpen);
    // A port that did not open gets neither a write nor a close, but the library is still
    // released.
    EXPECT_EQ(f.printer.calls(),
              (Calls{"load c:\\korvex\\include\\epsonlink", "FP_OPEN COM3 9600", "release"}));
    EXPECT_EQ(f.log.rows.size(), 1u);
}

TEST(MemoryReport, CommandTextsByLetter) {
    struct Case {
        char letter;
        double from, to;
        std::optional<MemoryReport> expected;
    };
    // Both numbers are rounded to whole ones and right-aligned in ten characters: 4.6 becomes 5
    // and 7.4 becomes 7. The letter is taken in either case, and an unknown one gives no report.
    const Case cases[] = {
        {'E', 5, 12,
         MemoryReport{"c:\\korvex\\include\\epsonlink", "@AUDITORIAZ|         5|        12|d"}},
        {'e', 5, 12,
         MemoryReport{"c:\\korvex\\include\\epsonlink", "@AUDITORIAZ|         5|        12|d"}},
        {'H', 5, 12,
         MemoryReport{"c:\\korvex\\include\\hasarlink7",
                      "@DailyCloseByNumber|         5|        12|T"}},
        {'h', 0, 0,
         MemoryReport{"c:\\korvex\\include\\hasarlink7",
                      "@DailyCloseByNumber|         0|         0|T"}},
        {'E', 4.6, 7.4,
         MemoryReport{"c:\\korvex\\include\\epsonlink", "@AUDITORIAZ|         5|         7|d"}},
        {' ', 1, 2, std::nullopt},
        {'X', 1, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<MemoryReport> r = memoryReportByZ(c.letter, c.from, c.to);
        // Must stop the test on a mismatch, because the block below dereferences the expected
        // value after testing just the result.
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.letter;
        if (r) {
            EXPECT_EQ(r->library, c.expected->library);
            EXPECT_EQ(r->command, c.expected->command);
        }
    }
}

}  // namespace
}  // namespace korvex::invoicing::printing
