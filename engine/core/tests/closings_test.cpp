// The X, Z and cancel buttons against a recording driver.
#include "engine/core/closings.h"

#include <gtest/gtest.h>

#include "engine_site.h"
#include "platform/extlib/testing/recording_printer.h"

namespace korvex::engine {
namespace {

using namespace korvex::engine::testing;
using extlib::testing::RecordingPrinter;

// Sets just the printer code and the port; the other fields keep their defaults, so a test that
// depends on another setting has to fill it in.
EngineSettings settingsFor(std::string sigla) {
    EngineSettings s;
    s.sigla = std::move(sigla);
    s.comn = "COM1";
    return s;
}

// The commands a Hasar closing sends first: one for each trailer line from 11 to 20, ten in all,
// each carrying the single byte 0x7f as its text.
std::vector<std::string> trailerClears() {
    std::vector<std::string> v;
    for (int line = 11; line <= 20; ++line)
        v.push_back("@SetHeaderTrailer|" + std::to_string(line) + "|\x7f");
    return v;
}

// Six cases pair a printer code with a closing. The codes served by epsonlink send one command,
// while the Hasar codes send the ten trailer commands and then the closing itself, eleven in all.
TEST(Closings, EachFamilyGetsItsOwnCommandsAndTheEndMessage) {
    struct Case {
        const char* sigla;
        Closing kind;
        const char* library;
        std::vector<std::string> commands;
        const char* done;
    };
    auto hasar = [](const char* last) {
        auto v = trailerClears();
        v.push_back(last);
        return v;
    };
    const Case cases[] = {
        {"EPU220",
         Closing::X,
         "c:\\korvex\\motorEpson\\epsonlink",
         {"@CIERREX|P"},
         "Cierre X, Terminado "},
        {"EP2000",
         Closing::Z,
         "c:\\korvex\\motorEpson\\epsonlink",
         {"@CIERREZ|P"},
         "Cierre Z, Terminado "},
        {"EPU220T",
         Closing::Cancel,
         "c:\\korvex\\motorEpson\\epsonlink",
         {"@FACTCANCEL"},
         "Cancela Comprobante Terminado "},
        {"HAS615", Closing::X, "c:\\korvex\\motorEpson\\hasarlink7", hasar("@DailyClose|X"),
         "Cierre X, Terminado "},
        {"HAS715", Closing::Z, "c:\\korvex\\motorEpson\\hasarlink7", hasar("@DailyClose|Z"),
         "Cierre Z, Terminado "},
        {"HAS615", Closing::Cancel, "c:\\korvex\\motorEpson\\hasarlink7", hasar("@Cancel"),
         "Cancela Comprobante Terminado "},
    };
    for (const Case& c : cases) {
        // New recorders for each case, so that the one message and the empty log are counted from
        // zero.
        RecordingPrinter printer;
        RecordingUi ui;
        RecordingLog log;
        ClosingOutcome out = runClosing(c.kind, settingsFor(c.sigla), printer.loader(), ui, log);
        EXPECT_TRUE(out.done) << c.sigla;
        EXPECT_TRUE(out.endProgram) << c.sigla;
        EXPECT_EQ(printer.commands(), c.commands) << c.sigla;
        EXPECT_EQ(printer.calls().front(), std::string("load ") + c.library) << c.sigla;
        EXPECT_TRUE(printer.released()) << c.sigla;
        EXPECT_FALSE(printer.portOpen()) << c.sigla;
        ASSERT_EQ(ui.told.size(), 1u) << c.sigla;
        EXPECT_EQ(ui.told[0].text, c.done);
        EXPECT_EQ(ui.told[0].kind, Notice::Information);
        EXPECT_TRUE(log.rows.empty());
    }
}

TEST(Closings, HasarClosesItsPortWithoutArgumentEpsonWithTheHandle) {
    RecordingPrinter hasar, epson;
    RecordingUi ui;
    RecordingLog log;
    runClosing(Closing::X, settingsFor("HAS615"), hasar.loader(), ui, log);
    runClosing(Closing::X, settingsFor("EPU220"), epson.loader(), ui, log);
    // The close is looked for one place before the end, so exactly one more recorded call has to
    // follow it.
    EXPECT_EQ(hasar.calls()[hasar.calls().size() - 2], "FP_CLOSE");
    EXPECT_EQ(epson.calls()[epson.calls().size() - 2], "FP_CLOSE 7");
}

TEST(Closings, ARefusedClosingShowsTheStatusAndAFailureNotTerminado) {
    RecordingPrinter printer;
    // Bit 2 of the printer word; bits 3 and 12 of the fiscal word.
    printer.refuse("@CIERREZ", 0x0004, 0x1008);
    RecordingUi ui;
    RecordingLog log;
    ClosingOutcome out = runClosing(Closing::Z, settingsFor("EPU220"), printer.loader(), ui, log);
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(out.endProgram);
    // One message for the printer word, two for the fiscal word and one for the failed closing: 1
    // + 2 + 1 = 4.
    ASSERT_EQ(ui.told.size(), 4u);
    EXPECT_EQ(ui.told[0].title, "ESTADO DEL IMPRESOR FISCAL (1)");
    EXPECT_EQ(ui.told[0].text, "Bit  3 Error en la Impresora");
    EXPECT_EQ(ui.told[1].title, "ESTADO DEL IMPRESOR FISCAL (2)");
    EXPECT_EQ(ui.told[1].text, "Bit  4 Comando NO Reconocido ");
    EXPECT_EQ(ui.told[2].text, "Bit 13 Documento Fiscal Abierto");
    EXPECT_NE(ui.told[3].text.find("NO SE REALIZO"), std::string::npos);
    for (const Told& t : ui.told)
        EXPECT_EQ(t.text.find("Terminado"), std::string::npos);
    EXPECT_EQ(log.rows.size(), 1u);
    EXPECT_TRUE(printer.released());
}

TEST(Closings, ARefusedTrailerClearStopsTheHasarSequence) {
    RecordingPrinter printer;
    printer.refuse("@SetHeaderTrailer", 0, 0x0010, 1);
    RecordingUi ui;
    RecordingLog log;
    ClosingOutcome out = runClosing(Closing::X, settingsFor("HAS615"), printer.loader(), ui, log);
    EXPECT_FALSE(out.done);
    // The refusal meets the first trailer command, so one of the eleven is recorded; the other
    // nine clears and the closing are not sent.
    EXPECT_EQ(printer.commands().size(), 1u);
}

TEST(Closings, APortThatDoesNotOpenSendsNothing) {
    RecordingPrinter printer;
    // The library is loaded before the port is tried, so the failed open still has to end in a
    // release, checked at the end.
    printer.openResult(-1);
    RecordingUi ui;
    RecordingLog log;
    ClosingOutcome out = runClosing(Closing::X, settingsFor("EPU220"), printer.loader(), ui, log);
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(printer.commands().empty());
    ASSERT_EQ(ui.told.size(), 1u);
    EXPECT_NE(ui.told[0].text.find("COM1"), std::string::npos);
    EXPECT_EQ(log.rows.size(), 1u);
    EXPECT_TRUE(printer.released());
}

TEST(Closings, NoPrinterSiteSendsNothingAndSaysSo) {
    // EPU220X shows that a known beginning is not enough: the whole code has to match.
    for (const char* sigla : {"MATRIZ", "EPU220X", ""}) {
        RecordingPrinter printer;
        RecordingUi ui;
        RecordingLog log;
        ClosingOutcome out = runClosing(Closing::Z, settingsFor(sigla), printer.loader(), ui, log);
        EXPECT_FALSE(out.sent);
        EXPECT_FALSE(out.endProgram);
        // The code is judged before the driver is touched, so not even a library load is recorded.
        // Unlike a refused closing, this one leaves the program running.
        EXPECT_TRUE(printer.calls().empty()) << sigla;
        ASSERT_EQ(ui.told.size(), 1u);
        EXPECT_NE(ui.told[0].text.find("no se envio"), std::string::npos);
    }
}

TEST(Closings, ALibraryThatCannotBeLoadedIsLoggedAndTold) {
    RecordingUi ui;
    RecordingLog log;
    // Throws where a loader would return a printer. runClosing has to catch it and turn it into an
    // outcome, a log row and a message; an escaping LoadError would fail the test.
    extlib::PrinterLoader missing =
        [](std::string_view path) -> std::unique_ptr<extlib::FiscalPrinter> {
        throw extlib::LoadError(std::string(path) + ": no such library");
    };
    ClosingOutcome out = runClosing(Closing::X, settingsFor("EPU220"), missing, ui, log);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(ui.told.size(), 1u);
}

}  // namespace
}  // namespace korvex::engine
