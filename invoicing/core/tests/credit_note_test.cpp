// The credit note's command texts (golden, letters A and B, lines of the
// ticket and typed ones) and its print attempt over the recording printer:
// what is sent, what a refusal sends after it, and what is never sent.
#include <gtest/gtest.h>

#include "invoicing/core/credit_note.h"
#include "invoicing/core/printing/tests/recording_operator.h"
#include "platform/extlib/testing/recording_printer.h"

namespace korvex::invoicing {
namespace {

using extlib::testing::RecordingPrinter;
using printing::testing::RecordingOperator;
using table::Decimal;

// A std::string rather than a literal, so that the expected texts can be joined to it with +.
const std::string DEL = "\x7F";

// The point's first character has to agree with the letter each test passes, as the point also
// appears in the text of the opening command.
SaleRow ticket(const char* point, std::int64_t number) {
    SaleRow t;
    t.date = "20261226";
    t.id = {"04", point, number};
    t.name = "  JUAN|PEREZ        ";  // stored padded; a "|" never reaches a command
    // Padded like a stored field; the expected commands carry the eleven digits without the
    // blanks.
    t.cuit = "20123456789  ";
    return t;
}

// Builds a marked line with its texts padded to 24 and 30 characters. The texts must not be longer
// than that: the subtraction is unsigned and would wrap round to a huge count. Prices are given in
// cents with a scale, so Decimal(150000, 2) is 1500.00.
SaleLine line(const char* pres, const char* name, Decimal price, std::int64_t qty, int taxed,
              Decimal pharmacy = Decimal(0, 2)) {
    SaleLine l;
    l.marked = true;
    l.presentation = std::string(pres) + std::string(24 - std::string(pres).size(), ' ');
    l.name = std::string(name) + std::string(30 - std::string(name).size(), ' ');
    l.price = price;
    l.quantity = qty;
    l.taxed = taxed;
    l.pharmacyPercent = pharmacy;
    return l;
}

// Reduces a plan to its texts, so that a whole sequence can be compared in one assertion, order
// included.
std::vector<std::string> texts(const std::vector<printing::PlannedCommand>& plan) {
    std::vector<std::string> out;
    for (const auto& c : plan)
        out.push_back(c.text);
    return out;
}

TEST(CreditNoteCommands, LetterBFromMarkedLinesOfTheTicket) {
    // The second line carries a pharmacy percentage of 10.00, which costs it an extra item
    // command: 80.00 goes out as "M", then 10% of it, 8.00, as "R".
    std::vector<SaleLine> lines = {
        line("COMP X 16", "AMOXICILINA 500", Decimal(150000, 2), 2, 0),
        line("EFERVESCENTES X 10 SOB", "VITAMINA C", Decimal(8000, 2), 1, 1, Decimal(1000, 2)),
        line("POTE", "NO VA", Decimal(100, 2), 1, 1),
    };
    lines[2].marked = false;  // cleared by hand after "Todo"
    // Letter B sends prices as they stand, with VAT inside. Item texts are fitted to 20
    // characters, so "EFERVESCENTES X 10 SOB" loses its last two. The ticket's number appears
    // twice in the opening, right-aligned first to 8 places and then to 9.
    EXPECT_EQ(texts(creditNoteCommands('B', ticket("B002", 123), {}, lines)),
              (std::vector<std::string>{
                  "@PONEENCABEZADO|5|                    |",
                  "@FACTABRE|M|C|B|1|P|12|I|F|JUAN PEREZ|" + DEL +
                      "|DNI|20123456789|N|CONSUMIDOR FINAL|" + DEL +
                      "|Corresp.Fact.B002-     123|B002-      123|" + DEL + "|C",
                  "@FACTITEM|COMP X 16           |2.000|1500.00|.0000|M|0001|00000000|" + DEL +
                      "|AMOXICILINA 500     |" + DEL + "|0000|.00",
                  "@FACTITEM|EFERVESCENTES X 10 S|1.000|80.00|.2100|M|0001|00000000|" + DEL +
                      "|VITAMINA C          |" + DEL + "|0000|.00",
                  "@FACTITEM|EFERVESCENTES X 10 S|1.000|8.00|.2100|R|0001|00000000|" + DEL +
                      "|VITAMINA C          |" + DEL + "|0000|.00",
                  "@FACTSUBTOTAL|P|SUBTOTAL",
                  "@FACTCIERRA|M|B|FINAL",
              }));
}

TEST(CreditNoteCommands, LetterAPricesWithoutVatAndTheCustomersAddress) {
    // 121.00 taxed at 21% must go out as 121.00 / 1.21 = 100.00, while the untaxed 50.00 is left
    // alone.
    std::vector<SaleLine> lines = {line("X 10", "VITAMINA C", Decimal(12100, 2), 1, 1),
                                   line("X 16", "AMOXICILINA", Decimal(5000, 2), 3, 0)};
    CreditBuyer buyer{"SAN MARTIN 1234               ", "ROSARIO                       "};
    auto plan = texts(creditNoteCommands('A', ticket("A002", 7), buyer, lines));
    // Heading, opening, two items, subtotal and close. Fatal, since the plan is indexed below.
    ASSERT_EQ(plan.size(), 6u);
    // Letter A keeps the two leading blanks of the stored name, where letter B drops them. It also
    // sends CUIT in place of DNI and fills both address fields from the buyer, trimmed.
    EXPECT_EQ(plan[1], "@FACTABRE|M|C|A|1|P|12|I|I|  JUAN PEREZ|" + DEL +
                           "|CUIT|20123456789|N|SAN MARTIN 1234|ROSARIO|Corresp.Fact.A002-       "
                           "7|A002-        7|" +
                           DEL + "|C");
    EXPECT_NE(plan[2].find("|1.000|100.00|.2100|M|"), std::string::npos) << plan[2];
    EXPECT_NE(plan[3].find("|3.000|50.00|.0000|M|"), std::string::npos) << plan[3];
    EXPECT_EQ(plan[5], "@FACTCIERRA|M|A|FINAL");
}

TEST(CreditNoteCommands, TypedLinesAndTheQuantityWidths) {
    // The quantity keeps four digits in total, so each further digit before the point takes one
    // from the decimals; at 1234 the point goes too.
    struct {
        std::int64_t qty;
        const char* sent;
    } cases[] = {{1, "1.000"}, {12, "12.00"}, {123, "123.0"}, {1234, "1234"}};
    for (const auto& c : cases) {
        SaleLine typed = line("X 20", "IBUPROFENO 400", Decimal(80000, 2), c.qty, 0);
        // A typed line has its own line number and no ticket line behind it, yet it yields the
        // same kind of item command.
        typed.line = 1;
        auto plan = texts(creditNoteCommands('B', ticket("B002", 9), {}, {typed}));
        ASSERT_EQ(plan.size(), 5u);
        // The bars on both sides make the match cover the whole field, so "12.00" cannot pass as
        // part of a longer number.
        EXPECT_NE(plan[2].find(std::string("|") + c.sent + "|800.00|"), std::string::npos)
            << plan[2];
    }
}

TEST(CreditNoteCommands, LettersAndTotals) {
    EXPECT_EQ(creditLetter("A002"), 'A');
    EXPECT_EQ(creditLetter("C001"), 'C');
    // A point that does not begin with a credit-note letter gives no letter, which "Generar" later
    // reports as NoLetter.
    EXPECT_EQ(creditLetter("0000"), std::nullopt);
    EXPECT_EQ(creditLetter("T002"), std::nullopt);
    // The letter takes the place of the first digit; the other three are kept.
    EXPECT_EQ(creditSearchPoint('B', "0001"), "B001");
    std::vector<SaleLine> lines = {line("A", "A", Decimal(1050, 2), 3, 0),
                                   line("B", "B", Decimal(999, 2), 1, 0)};
    // The discount belongs to the whole line, not to a unit: it is subtracted once although the
    // quantity is 3.
    lines[0].insurerDiscount = Decimal(1575, 2);
    EXPECT_EQ(creditTotal(lines), Decimal(2574, 2));  // 31.50 - 15.75 + 9.99
    lines[1].marked = false;
    EXPECT_EQ(creditTotal(lines), Decimal(1575, 2));
}

// One print attempt with its own printer and operator. The printer must stay declared first,
// because the operator is constructed with its address. A script has to be set on the printer
// before run() is called.
struct Attempt {
    RecordingPrinter printer;
    RecordingOperator op{&printer};
    fiscal::PrintOutcome run() {
        std::vector<SaleLine> lines = {line("X 16", "AMOXICILINA", Decimal(5000, 2), 1, 0)};
        // The port is passed with a trailing blank, as a padded setting would be; the recorded
        // FP_OPEN shows it trimmed.
        return printCreditNote('B', ticket("B002", 5), {}, lines, "COM1 ", printer.loader(), op);
    }
};

TEST(CreditNotePrint, PrintedWithTheNumberOfTheClose) {
    Attempt a;
    // The note's number comes from the reply to the close: "00000044" is read as 44.
    a.printer.reply("@FACTCIERRA", {"00000044"});
    fiscal::PrintOutcome r = a.run();
    EXPECT_EQ(r.state, fiscal::PrintOutcome::State::Printed);
    EXPECT_EQ(r.number, 44);
    const auto& calls = a.printer.calls();
    // Guards the four indexed calls that follow, whose order is load, open, trace, log.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "load c:\\korvex\\include\\epsonlink");
    EXPECT_EQ(calls[1], "FP_OPEN COM1 9600");
    EXPECT_EQ(calls[2], "FP_TRACE 1");
    EXPECT_EQ(calls[3], "FP_SETLOG debug.log");
    EXPECT_EQ(calls.back(), "release");
    for (const std::string& c : a.printer.commands()) {
        EXPECT_EQ(c.find("@ABRECAJON"), std::string::npos);  // no drawer
        EXPECT_EQ(c.find("@ESTADO"), std::string::npos);
    }
    EXPECT_TRUE(a.op.notices.empty());
}

TEST(CreditNotePrint, FailuresSendOnlyTheCancel) {
    // What decides the state is how far the attempt got. A refusal before the close means nothing
    // was issued, so NotPrinted; trouble with the close itself leaves it open whether a note
    // exists, so Unknown. An accepted close with number 0 is not followed by a cancel.
    struct Case {
        const char* name;
        std::function<void(RecordingPrinter&)> script;
        fiscal::PrintOutcome::State status;
        std::vector<std::string> tail;  // the last commands sent
    } cases[] = {
        {"refused item",
         [](RecordingPrinter& p) { p.refuse("@FACTITEM", 0, 0x0010); },
         fiscal::PrintOutcome::State::NotPrinted,
         {"@FACTCANCELA"}},
        {"refused opening",
         [](RecordingPrinter& p) { p.refuse("@FACTABRE", 0x0008, 0); },
         fiscal::PrintOutcome::State::NotPrinted,
         {"@FACTCANCELA"}},
        {"refused close",
         [](RecordingPrinter& p) { p.refuse("@FACTCIERRA", 0, 0x0020); },
         fiscal::PrintOutcome::State::Unknown,
         {"@FACTCIERRA|M|B|FINAL", "@FACTCANCELA"}},
        {"close without a number",
         [](RecordingPrinter& p) { p.reply("@FACTCIERRA", {"0"}); },
         fiscal::PrintOutcome::State::Unknown,
         {"@FACTCIERRA|M|B|FINAL"}},
        {"a name the library lacks",
         [](RecordingPrinter& p) {
             // The list leaves out @FACTSUBTOTAL only. The attempt goes past that missing name to
             // the close and still counts as printed.
             p.knownCommands(
                 {"@PONEENCABEZADO", "@FACTABRE", "@FACTITEM", "@FACTCIERRA", "@FACTCANCELA"});
             p.reply("@FACTCIERRA", {"00000003"});
         },
         fiscal::PrintOutcome::State::Printed,
         {"@FACTSUBTOTAL|P|SUBTOTAL", "@FACTCIERRA|M|B|FINAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new attempt per case, so refusals and replies scripted for one do not reach the next.
        Attempt a;
        c.script(a.printer);
        EXPECT_EQ(a.run().state, c.status);
        std::vector<std::string> sent = a.printer.commands();
        // Must be fatal: with fewer commands than expected, the iterator below would start before
        // the beginning.
        ASSERT_GE(sent.size(), c.tail.size());
        EXPECT_EQ(
            std::vector<std::string>(sent.end() - static_cast<long>(c.tail.size()), sent.end()),
            c.tail);
        if (c.status == fiscal::PrintOutcome::State::NotPrinted) {
            // The operator's last message is the one that settles the matter, so only the final
            // text is compared.
            EXPECT_EQ(a.op.texts().back(), kNotaCreditoNoGenerada);
            EXPECT_GE(a.op.notices.size(), 2u);  // the status report first
        }
        if (c.status == fiscal::PrintOutcome::State::Unknown) {
            EXPECT_EQ(a.op.texts().back(), printing::kStateUnknown);
        }
        // The library is let go whatever the result was.
        EXPECT_TRUE(a.printer.released());
    }
}

TEST(CreditNotePrint, APortThatDoesNotOpenSendsNothing) {
    Attempt a;
    // The library loads but the port does not open, so the attempt ends before the first command.
    a.printer.openResult(-1);
    // Nothing was sent: not printed, and the message names the port.
    EXPECT_EQ(a.run().state, fiscal::PrintOutcome::State::NotPrinted);
    EXPECT_TRUE(a.printer.commands().empty());
    // A single message here, unlike a refused command, which shows a status report and then the
    // final notice.
    ASSERT_EQ(a.op.texts().size(), 1u);
    EXPECT_NE(a.op.texts()[0].find("COM1"), std::string::npos) << a.op.texts()[0];
    EXPECT_TRUE(a.printer.released());
}

}  // namespace
}  // namespace korvex::invoicing
