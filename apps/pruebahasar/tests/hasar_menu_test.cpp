// The Hasar test menu over a recording printer: each procedure's command
// texts byte for byte, what a refusal sends and prints, and the menu's keys.
#include "apps/pruebahasar/hasar_menu.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>

#include "platform/extlib/testing/recording_printer.h"

namespace korvex::pruebahasar {
namespace {

using extlib::testing::RecordingPrinter;
using Texts = std::vector<std::string>;

// Begins both class A documents, invoice and credit note; the expected B and C lists have no buyer
// command.
const std::string kBuyer =
    "@SetCustomerData|EMPRESA DE PRUEBA SA|30123456789|I|C|AVENIDA DE PRUEBA 1234|";
// Stops at the last separator so that each case can add the final field: "B" in the class A
// documents, "T" in invoice B.
const std::string kBattery1 = "@PrintLineItem|PILA AA ALCALINA PRUEBA|2.0|1.50|21.0|M|0.0|1|";
const std::string kBattery2 = "@PrintLineItem|PILA AAA ALCALINA PRUEBA|1.0|2.50|21.0|M|0.0|1|";
const Texts kInvoiceB = {"@OpenFiscalReceipt|B|T",
                         kBattery1 + "T",
                         kBattery2 + "T",
                         "@Subtotal|P|Subtotal|0|",
                         "@TotalTender|Efectivo|20.00|T|0",
                         "@CloseFiscalReceipt"};
// Texts are compared byte for byte, so this list keeps its own spelling: "@SubTotal" and "21.00"
// here, "@Subtotal" and "21.0" in the invoices. The refusal test takes elements 0 to 5 by index,
// so inserting a command shifts what it expects.
const Texts kCreditNoteB = {"@SetEmbarkNumber|1|12345",
                            "@OpenDNFH|S|T|0",
                            "@PrintFiscalText|Texto Fiscal|1",
                            "@PrintLineItem|CHICLE DE MENTA|2.00|1.25|21.00|M|0.0|1|T",
                            "@PrintLineItem|RESMA DE PAPEL A4|1.00|5.50|21.00|M|0.0|1|T",
                            "@SubTotal|P|Subtotal|1",
                            "@CloseDNFH"};

TEST(HasarMenu, EachProcedureSendsItsCommands) {
    struct Case {
        Procedure p;
        Texts commands;
    };
    const Case cases[] = {
        {Procedure::CierreZ, {"@DailyClose|Z"}},
        {Procedure::ImprimirFactura_A,
         {kBuyer, "@OpenFiscalReceipt|A|T", kBattery1 + "B", kBattery2 + "B",
          "@Subtotal|P|Subtotal|0|", "@TotalTender|Efectivo|20.00|T|0", "@CloseFiscalReceipt"}},
        // Invoice C goes as B, credit note C as B.
        {Procedure::ImprimirFactura_B, kInvoiceB},
        {Procedure::ImprimirFactura_C, kInvoiceB},
        {Procedure::ImprimirNC_A,
         {kBuyer, "@SetEmbarkNumber|1|12345", "@OpenDNFH|R|T|0", kBattery1 + "B", kBattery2 + "B",
          "@Subtotal|P|Subtotal|0|", "@CloseDNFH"}},
        {Procedure::ImprimirNC_B, kCreditNoteB},
        {Procedure::ImprimirNC_C, kCreditNoteB},
        {Procedure::ImprimirNoFiscal,
         {"@OpenNonFiscalReceipt", "@PrintNonFiscalText|Linea de texto no fiscal 1",
          "@PrintNonFiscalText|Linea de texto no fiscal 2",
          "@PrintNonFiscalText|Linea de texto no fiscal 3", "@CloseNonFiscalReceipt"}},
    };
    for (const Case& c : cases) {
        // The label is the closing command, which several cases share: all three invoices trace as
        // "@CloseFiscalReceipt".
        SCOPED_TRACE(c.commands.back());
        RecordingPrinter printer;
        // Both closes get a number whatever the case, because a numbered document closed without
        // one does not count as printed.
        printer.reply("@CloseFiscalReceipt", {"00000042"});
        printer.reply("@CloseDNFH", {"00000043"});
        Outcome o = runProcedure(c.p, printer.loader());
        EXPECT_TRUE(o.printed);
        EXPECT_EQ(o.screen, "");
        EXPECT_EQ(printer.commands(), c.commands);
        // Unlike commands(), this log also holds the library and port steps, so the checks below
        // pin the order around the document: load, open, then at the end close the port while the
        // library is still loaded, and release.
        const Texts calls = printer.calls();
        EXPECT_EQ(calls.front(), "load \\korvex\\include\\hasarlink7");
        EXPECT_EQ(calls[1], "FP_OPEN COM1 9600");
        EXPECT_EQ(calls.back(), "release");
        EXPECT_EQ(calls[calls.size() - 2], "FP_CLOSE");
    }
}

TEST(HasarMenu, FromTheOpeningOnTheFirstRefusalSendsOnlyTheCancel) {
    struct Case {
        Procedure p;
        const char* refused;
        // The full list expected, ending in the cancel: nothing after the refused command may
        // appear, not even the document's own close.
        Texts sent;
    };
    const Case cases[] = {
        // The buyer is not tested; the opening is.
        {Procedure::ImprimirFactura_A,
         "@OpenFiscalReceipt",
         {kBuyer, "@OpenFiscalReceipt|A|T", "@Cancel"}},
        {Procedure::ImprimirFactura_B,
         "@PrintLineItem",
         {"@OpenFiscalReceipt|B|T", kBattery1 + "T", "@Cancel"}},
        {Procedure::ImprimirNC_B,
         "@SubTotal",
         {kCreditNoteB[0], kCreditNoteB[1], kCreditNoteB[2], kCreditNoteB[3], kCreditNoteB[4],
          kCreditNoteB[5], "@Cancel"}},
        {Procedure::ImprimirNoFiscal,
         "@OpenNonFiscalReceipt",
         {"@OpenNonFiscalReceipt", "@Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        RecordingPrinter printer;
        // The report numbers bits from one: 0x0001 is bit 0 and prints as "Bit  1", while 0x0020
        // is 32, or 2 to the 5th, and prints as "Bit  6".
        printer.refuse(c.refused, 0x0001, 0x0020);
        Outcome o = runProcedure(c.p, printer.loader());
        EXPECT_FALSE(o.printed);
        EXPECT_EQ(printer.commands(), c.sent);
        // Compared whole, so the order is fixed too: printer word, fiscal word, then the failure
        // line.
        EXPECT_EQ(o.screen,
                  "Estado de la impresora:\r\nBit  1 Impresora Ocupada\r\n"
                  "Estado del controlador fiscal:\r\nBit  6 Comando Inválido para el "
                  "Estado Lógico del Equipo\r\nDOCUMENTO NO IMPRESO\r\n");
    }
}

TEST(HasarMenu, ACloseInDoubtAndARefusedZAreSaid) {
    {
        RecordingPrinter printer;
        // A zero printer word with only the fiscal bit set is still a refusal.
        printer.refuse("@CloseFiscalReceipt", 0, 0x0020);
        Outcome o = runProcedure(Procedure::ImprimirFactura_B, printer.loader());
        EXPECT_EQ(printer.commands(), kInvoiceB);  // no cancel after the close
        EXPECT_NE(o.screen.find("ESTADO DEL COMPROBANTE DESCONOCIDO: REVISE LA IMPRESORA"),
                  std::string::npos);
    }
    {
        // No reply is prepared for "@CloseDNFH", so the close is accepted but brings no number,
        // and the outcome must not claim a printed document.
        RecordingPrinter printer;  // closed, without a number
        Outcome o = runProcedure(Procedure::ImprimirNC_B, printer.loader());
        EXPECT_FALSE(o.printed);
        EXPECT_NE(o.screen.find("ESTADO DEL COMPROBANTE DESCONOCIDO"), std::string::npos);
    }
    {
        RecordingPrinter printer;
        printer.refuse("@DailyClose", 0, 0x0020);
        Outcome o = runProcedure(Procedure::CierreZ, printer.loader());
        // A refused Z sends no cancel, unlike a document refused after its opening.
        EXPECT_EQ(printer.commands(), Texts{"@DailyClose|Z"});
        // The printer heading appears even with no bit set; it just has no lines under it.
        EXPECT_EQ(o.screen,
                  "Estado de la impresora:\r\nEstado del controlador fiscal:\r\n"
                  "Bit  6 Comando Inválido para el Estado Lógico del Equipo\r\n"
                  "CIERRE Z NO REALIZADO\r\n");
    }
}

// Feeds runMenu a fixed list of keys and gathers all it writes. Clearing the screen erases nothing
// here, so earlier screens can still be found in the text. When the keys run out it reports the
// end of input, which also ends the menu.
class ScriptedTerminal : public Terminal {
  public:
    explicit ScriptedTerminal(std::deque<Key> keys) : keys_(std::move(keys)) {}
    void write(const std::string& text) override { shown += text; }
    std::optional<Key> key() override {
        if (keys_.empty())
            return std::nullopt;
        Key k = keys_.front();
        keys_.pop_front();
        return k;
    }
    std::string shown;

  private:
    std::deque<Key> keys_;
};

TEST(HasarMenu, TheMenuMovesRunsAndLeavesWithEsc) {
    RecordingPrinter printer;
    // With a number the invoice counts as printed and leaves nothing to read, so no key is spent
    // on a pause and the last Escape reaches the menu.
    printer.reply("@CloseFiscalReceipt", {"00000042"});
    // Up from the first entry wraps to "ESC = Salir", whose Enter shows the
    // menu again; Down twice more is "2. Imprimir Factura A".
    ScriptedTerminal t({Key::Up, Key::Enter, Key::Down, Key::Down, Key::Enter, Key::Escape});
    EXPECT_EQ(runMenu(t, printer.loader()), 0);
    // The seven are invoice A's list; the buyer is at index 0, which puts the opening at index 1.
    // Enter on "ESC = Salir" added none.
    EXPECT_EQ(printer.commands().size(), 7u);
    EXPECT_EQ(printer.commands()[1], "@OpenFiscalReceipt|A|T");
    EXPECT_NE(t.shown.find(menuScreen(8)), std::string::npos);
    EXPECT_EQ(t.shown.find("Presione una tecla"), std::string::npos);  // nothing to read
    // The text must end with this screen: the selection stays on the entry just run, and Escape
    // writes nothing more.
    EXPECT_EQ(t.shown.substr(t.shown.size() - menuScreen(1).size()), menuScreen(1));
    EXPECT_NE(menuScreen(1).find("\x1b[7m2. Imprimir Factura A\x1b[0m"), std::string::npos);
    EXPECT_TRUE(printer.released());
}

TEST(HasarMenu, AReportWaitsForAKeyBeforeTheMenuClearsTheScreen) {
    RecordingPrinter printer;
    printer.refuse("@DailyClose", 0, 0x0020);
    // Enter runs the first entry, the Z closing; Other answers the pause; Escape then leaves the
    // menu.
    ScriptedTerminal t({Key::Enter, Key::Other, Key::Escape});
    EXPECT_EQ(runMenu(t, printer.loader()), 0);
    // Searching for both lines as one string proves that the prompt directly follows the failure
    // line.
    const std::size_t report = t.shown.find(
        "CIERRE Z NO REALIZADO\r\nPresione una tecla para "
        "continuar\r\n");
    // Must stop the test on failure, since the position found is the starting point of the next
    // search.
    ASSERT_NE(report, std::string::npos);
    // The same screen was already shown before the Z, so a search from the beginning would succeed
    // without the menu coming back.
    EXPECT_NE(t.shown.find(menuScreen(0), report), std::string::npos);
}

TEST(HasarMenu, APortThatDoesNotOpenEndsTheProgramBeforeTheMenu) {
    RecordingPrinter printer;
    printer.failOpen(ENOENT, "/dev/ttyS0");
    // This Enter would run the Z closing if the menu were reached; the empty command list below
    // shows it was not.
    ScriptedTerminal t({Key::Enter});
    EXPECT_EQ(runMenu(t, printer.loader()), 1);
    // Equality rather than a search, so a menu screen written before or after the error would fail
    // the test.
    EXPECT_EQ(t.shown,
              "Error en la apertura del puerto de comunicaciones\r\nNO SE PUDO ABRIR EL "
              "PUERTO COM1 (/dev/ttyS0: no existe)\r\n");
    EXPECT_TRUE(printer.commands().empty());
}

}  // namespace
}  // namespace korvex::pruebahasar
