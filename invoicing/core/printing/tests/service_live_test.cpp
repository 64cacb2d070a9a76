// The service commands through the real driver modules, loaded by path as
// the programs load them, against the simulated printer.
#include <gtest/gtest.h>

#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/printing/tests/driver_site.h"
#include "invoicing/core/printing/tests/recording_operator.h"
#include "invoicing/core/rekey.h"
#include "tests/support/recording_log.h"

namespace korvex::invoicing::printing {
namespace {

using testing::DriverSite;
using testing::RecordingOperator;

using LogRecorder = test_support::RecordingLog;

// Owns one simulated printer with its own operator and log. Notices and log rows pile up across
// runs on the same Live, so a test that counts them counts all its commands so far.
struct Live {
    explicit Live(fiscalsim::Family f) : site(f) {}
    // The service gets pointers to op and log, so whatever it tells or logs can be read from those
    // members once it returns.
    ServiceResult run(std::string_view library, std::string_view command) {
        return runServiceCommand({extlib::libraryLoader(), &op, &log, "frm_se409.run"}, library,
                                 "COM1", command);
    }
    DriverSite site;
    RecordingOperator op;
    LogRecorder log;
};

TEST(ServiceLive, EpsonClosingsAndDrawer) {
    Live live(fiscalsim::Family::Epson);
    EXPECT_EQ(live.run(kEpsonLibrary, closingCommand(Closing::X)).status, ServiceStatus::Accepted);
    EXPECT_NE(live.site.journalWith("\"type\":\"closing\",\"kind\":\"X\""), "");
    EXPECT_EQ(live.run(kEpsonLibrary, closingCommand(Closing::Z)).status, ServiceStatus::Accepted);
    // An empty answer from the journal means that no line matched. The command is thus proved by
    // what the printer did, apart from the status returned.
    EXPECT_NE(live.site.journalWith("\"type\":\"closing\",\"kind\":\"Z\""), "");
    EXPECT_EQ(live.run(kEpsonLibrary, closingCommand(Closing::Drawer1)).status,
              ServiceStatus::Accepted);
    EXPECT_NE(live.site.journalWith("\"drawer\":1"), "");
    // Nothing open: the printer refuses the cancel, and says why.
    EXPECT_EQ(live.run(kEpsonLibrary, closingCommand(Closing::Cancel)).status,
              ServiceStatus::Refused);
    std::vector<std::string> texts = live.op.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Bit  6 Comando Inválido para el Estado Lógico del Equipo"),
              texts.end());
    // Four commands ran and one row was logged: the refused cancel. The three accepted ones leave
    // no row.
    EXPECT_EQ(live.log.rows.size(), 1u);
}

TEST(ServiceLive, FiscalMemoryReportByClosingNumberOnEachMake) {
    struct Case {
        fiscalsim::Family family;
        char letter;
    };
    // The letter picks both the driver library and the command syntax. Lower case is used for
    // Hasar here and upper case in the next test, so both spellings are covered.
    for (Case c : {Case{fiscalsim::Family::Epson, 'E'}, Case{fiscalsim::Family::Hasar, 'h'}}) {
        Live live(c.family);
        std::optional<MemoryReport> report = memoryReportByZ(c.letter, 1, 2);
        ASSERT_TRUE(report);
        ServiceResult r = live.run(report->library, report->command);
        EXPECT_EQ(r.status, ServiceStatus::Accepted) << c.letter;
        // The range is read back from the printer's journal, so swapped or lost bounds would show
        // even if the command had been accepted.
        std::string line = live.site.journalWith("\"type\":\"report\"");
        EXPECT_NE(line.find("\"kind\":\"by_number\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"from\":1"), std::string::npos) << line;
        EXPECT_NE(line.find("\"to\":2"), std::string::npos) << line;
        EXPECT_TRUE(live.op.notices.empty());
    }
}

TEST(ServiceLive, RefusedReportShowsTheFailureOnEachMake) {
    for (auto [family, letter] :
         {std::pair{fiscalsim::Family::Epson, 'E'}, std::pair{fiscalsim::Family::Hasar, 'H'}}) {
        Live live(family);
        // Must come before the report is sent. Notices count bits from one: 0008 sets the fourth
        // bit, hence "Bit  4" below.
        live.site.printer().control("status printer 0008");  // off line
        std::optional<MemoryReport> report = memoryReportByZ(letter, 5, 12);
        ServiceResult r = live.run(report->library, report->command);
        EXPECT_EQ(r.status, ServiceStatus::Refused) << letter;
        EXPECT_EQ(live.site.journalWith("\"type\":\"report\""), "");
        std::vector<std::string> texts = live.op.texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Bit  4 Impresora Fuera de Línea"),
                  texts.end())
            << letter;
        ASSERT_EQ(live.log.rows.size(), 1u);
        // The row quotes the command as sent, so the log tells which report, here 5 to 12, was
        // refused.
        EXPECT_NE(live.log.rows[0].message.find(report->command), std::string::npos);
    }
}

}  // namespace
}  // namespace korvex::invoicing::printing
