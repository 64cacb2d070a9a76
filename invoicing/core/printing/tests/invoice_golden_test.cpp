// The command texts of invoices A and B, byte for byte and in order, over
// the recording printer; and what a refused command, a refused close and a
// port that does not open leave behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "invoicing/core/printing/invoice.h"
#include "invoicing/core/printing/tests/recording_operator.h"

namespace korvex::invoicing::printing {
namespace {

using extlib::testing::RecordingPrinter;
using testing::RecordingOperator;
using Calls = std::vector<std::string>;

// The parse result is used unchecked, so the text must be a valid decimal.
Decimal d(const char* text) {
    return *Decimal::parse(text);
}

// Fills with blanks to a fixed width, so the expected texts show which fields are trimmed before
// they are sent. A longer text would be cut to n.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// ROSARIO is the site's town here. walkInB has no locality of its own, so the ROSARIO in its
// expected opening comes from this setup.
InvoiceSetup setup() {
    return InvoiceSetup{"COM1", 2, "ROSARIO", "EPU220"};
}

// An insured registered customer: a taxed line with a pharmacy bonus and an
// untaxed line; a discount and a surcharge; paid on account.
ShownPresale insuredA() {
    ShownPresale s;
    s.presale = Presale{"20240501", VoucherId{"0X", "0001", 15}, "0001"};
    s.customerName = pad("PEREZ JUAN", 30);
    s.address = pad("AV. SIEMPRE VIVA 742", 30);
    s.locality = pad("ROSARIO", 20);
    s.clieme = "S";
    s.workplace = pad("ACME SA", 30);
    // The punctuation is there on purpose: the openings must carry the digits alone, 20123456789.
    s.taxNumber = "20-12.345.678-9";
    s.vatClass = 1;
    s.sellerCode = "01";
    s.sellerName = pad("GOMEZ MARIA LAURA", 30);
    s.account = d("60.00");
    s.discount = d("5.00");
    s.surcharge = d("2.50");
    s.insurer = "001";
    s.insurerName = pad("OSDE PLAN NACIONAL", 30);
    s.insurerForm = "M";
    s.coveragePercent = d("40");
    s.insurerAmount = d("40.00");
    s.affiliateAmount = d("60.00");
    s.copies = 1;
    // The last four values of a line are the insurer's discount, the coverage percent, the
    // pharmacy's percent and whether it is taxed. The first line has a pharmacy percent of 10 and
    // so brings a bonus line; the second has 0 and brings none.
    s.lines = {
        ShownLine{1, d("2"), pad("IBUPROFENO 400", 30), pad("X 20 COMP", 30), d("121.00"),
                  d("12.50"), d("40"), d("10"), true},
        ShownLine{2, d("1"), pad("AMOXIDAL", 30), pad("JARABE 120 ML", 30), d("50.00"), d("20.00"),
                  d("40"), d("0"), false},
    };
    return s;
}

// A walk-in buyer paying cash: one taxed line, a discount.
ShownPresale walkInB() {
    ShownPresale s;
    // No customer code, name or tax number: the opening must fall back to CONSUMIDOR FINAL and a
    // document number of zeros.
    s.presale = Presale{"20240501", VoucherId{"0X", "0001", 16}, "    "};
    s.vatClass = 4;
    s.sellerCode = "02";
    s.sellerName = pad("LOPEZ ANA", 30);
    s.cash = d("30.00");
    s.discount = d("1.00");
    s.lines = {ShownLine{1, d("1"), pad("PERFUME", 30), pad("X 10 COMP", 30), d("30.00"), d("0"),
                         d("0"), d("0"), true}};
    return s;
}

// Expected in the place of a field with no text. It is a string of its own because a hex escape
// takes in the hex digits that follow it.
const std::string DEL = "\x7F";

// One print run. The operator is given the printer's address so that its timeline can put printer
// calls and messages in one order; the printer is therefore declared first.
struct Attempt {
    RecordingPrinter printer;
    RecordingOperator op{&printer};
    PrintOutcome result;
    void print(char letter, const ShownPresale& s) {
        result = printInvoice(letter, s, setup(), printer.loader(), op);
    }
};

TEST(InvoiceGolden, InsuredInvoiceA) {
    Attempt run;
    run.printer.reply("@FACTCIERRA", {"00000123"});
    run.print('A', insuredA());
    // The discount fills seven characters after the percent sign, so 12.50 is preceded by two
    // blanks.
    const std::string note1 = "O.S.  40.00%  12.50", note2 = "O.S.  40.00%  20.00";
    // The whole list is compared, so an added, missing or moved call fails the test, the release
    // of the driver included. The literal is split after \xF4 because the C of CTA is a hex digit
    // and would join the escape. The untaxed line keeps its price of 50.00, with nothing to take
    // out.
    EXPECT_EQ(run.printer.calls(),
              (Calls{
                  "load c:\\korvex\\include\\epsonlink",
                  "FP_OPEN COM1 9600",
                  "FP_TRACE 1",
                  "FP_SETLOG \\korvex\\include\\DEBUG.LOG",
                  "FP_WRITE @SINCRO",
                  "FP_WRITE @FACTABRE|T|C|A|1|P|17|I|I|PEREZ JUAN               -0001|"
                  "AV. SIEMPRE VIVA 742|CUIT|20123456789|N|ROSARIO|ACME SA|VTA.CTA.CTE.|"
                  "1-O.S.:OSDE PLAN NACIO- 40.00%|\xF4"
                  "CTA.CTE|G|",
                  // 121.00 without VAT is 100.00; the bonus is 121 x 2 x 10 % / 1.21.
                  "FP_WRITE @FACTITEM|X 20 COMP|2.00|100.00|.2100|M|0001|0.000000|" + note1 +
                      "|IBUPROFENO 400|" + DEL + "|00000000",
                  "FP_WRITE @FACTITEM|" + DEL + "|1|20.00|.2100|R|0001|0.000000|" + DEL + "|" +
                      note1 + "|" + DEL + "|" + DEL + "|00000000",
                  "FP_WRITE @FACTITEM|JARABE 120 ML|1.00|50.00|.0000|M|0001|0.000000|" + note2 +
                      "|AMOXIDAL|" + DEL + "|00000000",
                  "FP_WRITE @FACTSUBTOTAL|N|SUB TOTAL",
                  // A bonus line was sent: no "Dto Farmacia".
                  "FP_WRITE @FACTPAGO|Rgo Farmacia|   2.50|R",
                  "FP_WRITE @FACTPAGO|T.O Social: 40.00|   40.00|T",
                  "FP_WRITE @FACTPAGO|T.Afiliado:   60.00|   60.00|T",
                  "FP_WRITE @FACTCIERRA|T|A|FINAL",
                  "FP_READ 3",
                  "FP_WRITE @ABRECAJON1",
                  "FP_WRITE @ABRECAJON2",
                  "FP_TRACE 0",
                  "FP_CLOSE 7",
                  "release",
              }));
    EXPECT_EQ(run.result.state, PrintOutcome::State::Printed);
    EXPECT_EQ(run.result.number, 123);
    EXPECT_TRUE(run.op.notices.empty());
}

TEST(InvoiceGolden, WalkInInvoiceB) {
    Attempt run;
    run.printer.reply("@FACTCIERRA", {"00000045"});
    run.print('B', walkInB());
    // Invoice B sends the price with VAT inside, 30.00, where invoice A sends it without. No bonus
    // line goes out here, so the discount of 1.00 is sent as "Dto Farmacia". With no surcharge and
    // no insurer, the other payment lines are absent.
    EXPECT_EQ(run.printer.commands(),
              (Calls{
                  "@SINCRO",
                  "@FACTABRE|F|C|B|1|P|17|I|F|CONSUMIDOR FINAL|" + DEL +
                      "|DNI|00000000|N|ROSARIO|Ven.:02-LOPEZ ANA|Tipo de Venta: CONTADO|"
                      "Sin Obra Social|Sin Co-Seguro|G|",
                  "@FACTITEM|X 10 COMP|1.00|30.00|.2100|M|0001|0.000000|" + DEL + "|PERFUME|" +
                      DEL + "|00000000",
                  "@FACTSUBTOTAL|N|SUB TOTAL",
                  "@FACTPAGO|Dto Farmacia|   1.00|D",
                  "@FACTCIERRA|T|B|FINAL",
                  "@ABRECAJON1",
                  "@ABRECAJON2",
              }));
    // Call 3 comes after load, open and trace. The log path has the drive letter for invoice B and
    // lacks it for invoice A.
    EXPECT_EQ(run.printer.calls()[3], "FP_SETLOG c:\\korvex\\include\\DEBUG.LOG");
    EXPECT_EQ(run.result.number, 45);
}

TEST(InvoiceGolden, InvoiceBOpeningByVatClass) {
    // The members are numbered by their place among the fields after @FACTABRE: f1 is the first,
    // f11 the one just before the tax number.
    struct Case {
        int vatClass;
        std::string f1, f6, f8, f11;
    };
    const Case cases[] = {{5, "F", "12", "N", "CUIT"},
                          {4, "F", "17", "F", "DNI"},
                          {6, "F", "17", "M", "CUIT"},
                          {3, "F", "12", "E", "CUIT"}};
    for (const Case& c : cases) {
        ShownPresale s = insuredA();
        s.vatClass = c.vatClass;
        s.clieme = "N";
        // Checks that the class leads to letter B before the B opening is built, since
        // invoiceCommands is handed the letter and the two must agree.
        ASSERT_EQ(invoiceLetter(s), std::optional<char>('B'));
        // The plan is built without a printer. Its entry 0 is @SINCRO, so the opening is entry 1.
        std::vector<PlannedCommand> plan = invoiceCommands('B', s, setup());
        // Buyer lines 1 and 2 go as built (not trimmed); line 3 is the tax
        // number; 4 to 8 are trimmed.
        EXPECT_EQ(plan[1].text,
                  "@FACTABRE|" + c.f1 + "|C|B|1|P|" + c.f6 + "|I|" + c.f8 +
                      "|PEREZ JUAN               -0001|AV. SIEMPRE VIVA 742     |" + c.f11 +
                      "|20123456789|N|ROSARIO|Ven.:01-GOMEZ MARIA LAURA|Tipo de Venta: CTA.CTE|"
                      "1-O.S.:OSDE PLAN NACIO- 40.00%|Sin Co-Seguro|G|")
            << c.vatClass;
        // Insured invoice B: no pharmacy bonus lines, payments with the B texts.
        std::vector<std::string> texts;
        for (const PlannedCommand& p : plan)
            texts.push_back(p.text);
        // "|R|0001|" is what marks a bonus item. The first line has a pharmacy percent of 10,
        // which on invoice A would bring one.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t) { return t.find("|R|0001|") != t.npos; }),
                  0);
        // The B texts have a blank before the colon and give the amount eight characters; the
        // invoice A text for the insurer gives it six.
        EXPECT_NE(
            std::find(texts.begin(), texts.end(), "@FACTPAGO|T.O Social :   40.00|   40.00|T"),
            texts.end());
        EXPECT_NE(
            std::find(texts.begin(), texts.end(), "@FACTPAGO|T.Afiliado :   60.00|   60.00|T"),
            texts.end());
    }
    // Class 2 has no letter at all, so a caller must handle an empty result and not take B as the
    // default.
    ShownPresale two = insuredA();
    two.vatClass = 2;
    EXPECT_EQ(invoiceLetter(two), std::nullopt);
    EXPECT_EQ(invoiceLetter(insuredA()), std::optional<char>('A'));
    EXPECT_EQ(invoiceLetter(walkInB()), std::optional<char>('B'));
}

TEST(InvoiceGolden, WcoSaleSendsInsurerBonusLinesWithoutNoteOrPayments) {
    ShownPresale s = insuredA();
    // The insurer's code alone changes; lines and amounts stay those of the insured sale, so the
    // differences below come from the code.
    s.insurer = "WCO";
    std::vector<std::string> texts;
    for (const PlannedCommand& p : invoiceCommands('A', s, setup()))
        texts.push_back(p.text);
    const std::string item1 = "@FACTITEM|X 20 COMP|2.00|100.00|.2100|M|0001|0.000000|" + DEL +
                              "|IBUPROFENO 400|" + DEL + "|00000000";
    auto at = std::find(texts.begin(), texts.end(), item1);
    // Has to stop the test on a miss, because at[1] and at[2] would otherwise read past the end.
    ASSERT_NE(at, texts.end());
    // The bonuses follow their item directly, the pharmacy's before the insurer's. 20.00 is 10 %
    // of 242.00, which is 24.20, divided by 1.21.
    EXPECT_EQ(at[1], "@FACTITEM|" + DEL + "|1|20.00|.2100|R|0001|0.000000|" + DEL + "|" + DEL +
                         "|" + DEL + "|" + DEL + "|00000000");  // pharmacy bonus
    // The insurer's discount goes out as it stands in the line, 12.50, without taking VAT out of
    // it.
    EXPECT_EQ(at[2], "@FACTITEM|" + DEL + "|1|12.50|.2100|R|0001|0.000000|" + DEL + "|" + DEL +
                         "|" + DEL + "|" + DEL + "|00000000");  // insurer bonus: movdto
    // The sale still has an insurer amount of 40.00, so the payment is left out because of the
    // code and not for lack of an amount.
    for (const std::string& t : texts)
        EXPECT_EQ(t.find("T.O Social"), std::string::npos);
    EXPECT_NE(texts[1].find("1-O.S.:OSDE PLAN NACIO- 40.00%"), std::string::npos);
}

// The bar divides the fields of a command, so one inside a value would push every later field one
// place along. It must go out as a blank.
TEST(InvoiceGolden, TableValuesNeverBringASeparator) {
    ShownPresale s = walkInB();
    s.lines[0].name = pad("CREMA|50G", 30);
    s.sellerName = pad("ANA|LOPEZ", 30);
    std::vector<PlannedCommand> plan = invoiceCommands('B', s, setup());
    EXPECT_NE(plan[1].text.find("|Ven.:02-ANA LOPEZ|"), std::string::npos);
    EXPECT_NE(plan[2].text.find("|CREMA 50G|"), std::string::npos);
}

TEST(InvoiceGolden, ACustomerTaxNumberNeverBringsASeparator) {
    ShownPresale s = insuredA();
    // The bar becomes a blank while dashes and dots are dropped, which turns this into "2
    // 123456789".
    s.taxNumber = "2|-12.345.678-9";
    for (char letter : {'A', 'B'}) {
        // Class 5 is one whose B opening carries CUIT; with class 4 it would be DNI and the text
        // looked for would not be there.
        if (letter == 'B')
            s.vatClass = 5;
        std::vector<PlannedCommand> plan = invoiceCommands(letter, s, setup());
        EXPECT_NE(plan[1].text.find("|CUIT|2 123456789|N|"), std::string::npos) << letter;
    }
}

// Wider than their widths: an amount the driver reads keeps every cent, the
// same amount inside a text gives up decimals to fit; nothing is refused.
TEST(InvoiceGolden, WideAmountsPrintWhole_TheirTextsLoseDecimalsToFit) {
    auto texts = [](char letter, const ShownPresale& s) {
        std::vector<std::string> out;
        for (const PlannedCommand& c : invoiceCommands(letter, s, setup()))
            out.push_back(c.text);
        return out;
    };
    auto has = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    ShownPresale s = insuredA();
    s.lines[0].insurerDiscount = d("12345.67");
    // With no pharmacy percent no bonus line is sent, and that is what lets the discount appear as
    // "Dto Farmacia" below.
    s.lines[0].pharmacyPercent = d("0");
    s.insurerAmount = d("12345.67");
    s.affiliateAmount = d("123456.78");
    s.discount = d("12345.67");
    s.surcharge = d("123456.78");
    const std::vector<std::string> a = texts('A', s);
    // The note has seven characters for the discount: 12345.67 takes eight, so one decimal goes
    // and 12345.7 is left.
    EXPECT_TRUE(has(a,
                    "@FACTITEM|X 20 COMP|2.00|100.00|.2100|M|0001|0.000000|"
                    "O.S.  40.00%12345.7|IBUPROFENO 400|" +
                        DEL + "|00000000"));
    EXPECT_TRUE(has(a, "@FACTPAGO|Dto Farmacia|12345.67|D"));
    EXPECT_TRUE(has(a, "@FACTPAGO|Rgo Farmacia|123456.78|R"));
    // The text has six characters for the amount. 12345.7 would still take seven, so both decimals
    // go and it rounds to 12346, while the amount field keeps 12345.67.
    EXPECT_TRUE(has(a, "@FACTPAGO|T.O Social: 12346|12345.67|T"));
    // Eight characters here: 123456.78 takes nine and becomes 123456.8.
    EXPECT_TRUE(has(a, "@FACTPAGO|T.Afiliado:123456.8|123456.78|T"));
    ShownPresale notResponsible = s;
    notResponsible.vatClass = 5;
    const std::vector<std::string> b = texts('B', notResponsible);
    // Invoice B gives this text eight characters, so the 12345.67 that was cut on invoice A fits
    // whole.
    EXPECT_TRUE(has(b, "@FACTPAGO|T.O Social :12345.67|12345.67|T"));
    EXPECT_TRUE(has(b, "@FACTPAGO|T.Afiliado :123456.8|123456.78|T"));

    // A coverage of 100 % still fits the buyer line and the note.
    s.coveragePercent = d("100");
    // 100.00 takes the six characters that 40.00 fills with a leading blank, so the percent sign
    // stays where it was.
    s.lines[0].coverage = d("100");
    EXPECT_NE(texts('A', s)[1].find("|1-O.S.:OSDE PLAN NACIO-100.00%|"), std::string::npos);

    // And the invoice prints.
    Attempt run;
    // Up to here only the planned texts were checked; this run shows that the same wide amounts
    // also pass through the printing itself.
    run.printer.reply("@FACTCIERRA", {"00000124"});
    run.print('A', s);
    EXPECT_EQ(run.result.state, PrintOutcome::State::Printed);
    EXPECT_EQ(run.result.number, 124);
}

// The first refused command fails the document where it is tested: the
// status report, the cancel, the message; nothing more goes to the printer.
TEST(InvoiceFailure, RefusedCommandSendsStatusReportCancelAndNothingElse) {
    struct Case {
        std::string refused;
        int times;
        std::string lastSent;  // the refused text
    };
    // The @FACTPAGO case stops at the surcharge because it is the first payment sent: the bonus
    // line has already taken the place of the discount.
    const Case cases[] = {
        {"@FACTABRE", -1, ""},
        {"@FACTITEM", 1, "@FACTITEM|X 20 COMP"},
        {"@FACTSUBTOTAL", -1, "@FACTSUBTOTAL|N|SUB TOTAL"},
        {"@FACTPAGO", -1, "@FACTPAGO|Rgo Farmacia|   2.50|R"},
    };
    for (const Case& c : cases) {
        Attempt run;
        // The fiscal word 0x8020 has bits 5 and 15 set. The messages count bits from one, so "Bit
        // 6" and "Bit 16" are expected below; the printer word is 0 and brings none.
        run.printer.refuse(c.refused, 0x0000, 0x8020, c.times);
        run.print('A', insuredA());
        EXPECT_EQ(run.result.state, PrintOutcome::State::NotPrinted) << c.refused;
        std::vector<std::string> t = run.op.timeline();
        // Finds the first command that begins with the refused name. For @FACTITEM that is the
        // first item, so the later items must not show up after it.
        auto refused = std::find_if(t.begin(), t.end(), [&](const std::string& l) {
            return l.rfind("FP_WRITE " + c.refused, 0) == 0;
        });
        ASSERT_NE(refused, t.end());
        if (!c.lastSent.empty()) {
            EXPECT_EQ(refused->rfind("FP_WRITE " + c.lastSent, 0), 0u);
        }
        // Comparing everything after the refusal fixes the order: both words are read before the
        // cancel is sent, and the operator is told before the port is closed.
        EXPECT_EQ(Calls(refused + 1, t.end()),
                  (Calls{"FP_ERROR1", "FP_ERROR2",
                         "tell Bit  6 Comando Inválido para el Estado Lógico del Equipo",
                         "tell Bit 16 OR de bits 0-8 da 1 ", "FP_WRITE @FACTCANCELA",
                         "tell FACTURA NO GENERADA", "FP_TRACE 0", "FP_CLOSE 7", "release"}))
            << c.refused;
    }
}

TEST(InvoiceFailure, UnknownCommandNameIsNotARefusal) {
    Attempt run;
    // @FACTPAGO is left out of the list, though this sale sends three of them. The document must
    // go on past them to its close.
    run.printer.knownCommands({"@SINCRO", "@FACTABRE", "@FACTITEM", "@FACTSUBTOTAL", "@FACTCIERRA",
                               "@FACTCANCELA", "@ABRECAJON1", "@ABRECAJON2"});
    run.printer.reply("@FACTCIERRA", {"00000009"});
    run.print('A', insuredA());
    EXPECT_EQ(run.result.state, PrintOutcome::State::Printed);
    EXPECT_EQ(run.result.number, 9);
}

TEST(InvoiceFailure, RefusedCloseLeavesTheStateUnknownAndSendsNothingMore) {
    Attempt run;
    // 0x800C sets bits 2, 3 and 15 and 0x0600 sets bits 9 and 10, told below as 3, 4 and 16, then
    // 10 and 11.
    run.printer.refuse("@FACTCIERRA", 0x800C, 0x0600);
    run.print('B', walkInB());
    EXPECT_EQ(run.result.state, PrintOutcome::State::Unknown);
    std::vector<std::string> t = run.op.timeline();
    auto close = std::find(t.begin(), t.end(), "FP_WRITE @FACTCIERRA|T|B|FINAL");
    ASSERT_NE(close, t.end());
    // Unlike a refused item, a refused close is not followed by @FACTCANCELA or by opening the
    // drawer: the document may already be complete. The final message comes after the driver is
    // released.
    EXPECT_EQ(Calls(close + 1, t.end()),
              (Calls{"FP_ERROR1", "FP_ERROR2", "tell Bit  3 Error en la Impresora",
                     "tell Bit  4 Impresora Fuera de Línea", "tell Bit 16 Bits 0-6 Activados",
                     "tell Bit 10 El Impresor tiene Número de Serie(Certificado)",
                     "tell Bit 11 El controlador Fiscal esta Fiscalizado", "FP_TRACE 0",
                     "FP_CLOSE 7", "release", std::string("tell ") + kStateUnknown}));
}

TEST(InvoiceFailure, CloseWithoutANumberAboveZeroIsStateUnknown) {
    // Two ways to have no number: a field of zeros, and an answer without fields.
    for (std::vector<std::string> field :
         {std::vector<std::string>{"00000000"}, std::vector<std::string>{}}) {
        Attempt run;
        run.printer.reply("@FACTCIERRA", field);
        run.print('B', walkInB());
        EXPECT_EQ(run.result.state, PrintOutcome::State::Unknown);
        // The close itself was accepted, so there is no status report and this is the one message.
        EXPECT_EQ(run.op.texts(), (Calls{kStateUnknown}));
        // Without a number the document's state is unknown: nothing more is sent.
        EXPECT_EQ(run.printer.commands().back(), "@FACTCIERRA|T|B|FINAL");
    }
}

TEST(InvoiceFailure, PortNotOpeningSendsNothing) {
    Attempt run;
    run.printer.openResult(-1);
    run.print('A', insuredA());
    // Nothing was sent: not printed, and the message names the port.
    EXPECT_EQ(run.result.state, PrintOutcome::State::NotPrinted);
    std::vector<std::string> t = run.op.timeline();
    // Fixes the length first, so that the slice and t[5] below stay inside the list.
    ASSERT_EQ(t.size(), 6u);
    // FP_TRACE 0 and FP_CLOSE are absent because the port did not open, but the driver was loaded
    // and must still be released.
    EXPECT_EQ(Calls(t.begin(), t.begin() + 5),
              (Calls{"load c:\\korvex\\include\\epsonlink", "FP_OPEN COM1 9600", "FP_TRACE 1",
                     "FP_SETLOG \\korvex\\include\\DEBUG.LOG", "release"}));
    EXPECT_EQ(t[5].rfind("tell ", 0), 0u);
    EXPECT_NE(t[5].find("COM1"), std::string::npos) << t[5];
}

}  // namespace
}  // namespace korvex::invoicing::printing
