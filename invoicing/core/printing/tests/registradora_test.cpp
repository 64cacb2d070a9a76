// The cash-register mode: its checks, the ticket's and the credit note's
// command texts byte for byte over the recording printer, what a refusal
// leaves, and the DIARIO header each records.
#include "invoicing/core/printing/registradora.h"

#include <gtest/gtest.h>

#include "invoicing/core/printing/tests/recording_operator.h"
#include "invoicing/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::invoicing::printing {
namespace {

using extlib::testing::RecordingPrinter;
using testing::RecordingOperator;
using Calls = std::vector<std::string>;

// Dereferences the parse result unchecked, so it is meant for literals that are known to parse.
Decimal d(const char* text) {
    return *Decimal::parse(text);
}

// Amounts by bucket number (1 to 7); "TOTAL" left as the form sets it.
RegisterEntry entry(std::vector<std::pair<int, const char*>> amounts,
                    RegisterMode mode = RegisterMode::Ticket, std::string ticket = "") {
    RegisterEntry e;
    // Every bucket starts as zero with two decimals, so those a test does not name hold a defined
    // amount in the sum and the split.
    for (Decimal& a : e.amounts)
        a = Decimal(0, 2);
    // Callers count buckets from 1 as the DIACAJ fields do, while the array counts from 0: bucket
    // 7 lands in amounts[6].
    for (auto [bucket, amount] : amounts)
        e.amounts[static_cast<std::size_t>(bucket - 1)] = d(amount);
    // Computed last, from the final amounts. A test that needs a wrong total overwrites it
    // afterwards.
    e.total = bucketSum(e);
    e.mode = mode;
    e.ticketNumber = std::move(ticket);
    return e;
}

// "COM1" reappears in the FP_OPEN call, and "2" becomes point "B002" on tickets and "0002" on
// credit notes.
const RegisterSetup kSetup{"COM1", "2"};
// Held as a std::string so that the expected commands can be joined with +.
const std::string D(fiscal::kDel);

// Bucket 1 counts as exempt, while buckets 2 and 7 contain 21 percent of VAT. The parts must add
// up to the amounts after rounding: 50.00 + 8.26 + 1.74 = 60.00.
TEST(Registradora, VatSplitOfTheEdgeCases) {
    // 121.00 perfumery: 100.00 net and 21.00 of VAT.
    VatSplit s = calculoiva(entry({{2, "121.00"}}).amounts);
    EXPECT_EQ(s.exempt, d("0.00"));
    EXPECT_EQ(s.net, d("100.00"));
    EXPECT_EQ(s.vat, d("21.00"));
    // 50.00 exempt + 10.00 taxed: 10 / 1.21 = 8.264 -> 8.26, VAT 1.74.
    s = calculoiva(entry({{1, "50.00"}, {7, "10.00"}}).amounts);
    EXPECT_EQ(s.exempt, d("50.00"));
    EXPECT_EQ(s.net, d("8.26"));
    EXPECT_EQ(s.vat, d("1.74"));
}

TEST(Registradora, ChecksBeforeAnythingIsSent) {
    struct Case {
        RegisterEntry e;
        int box;
        const char* message;
    };
    RegisterEntry stale = entry({{1, "10.00"}});
    stale.total = Decimal(0, 2);  // accept pressed without passing through "TOTAL"
    // Boxes count from 0, so bucket 3 is box 2, and a total over the limit points at kTotalBox. In
    // the fourth case 60000.00 and 50000.00 each pass alone, but their sum of 110000.00 does not.
    // The stale total is refused with an empty message, so a caller cannot take an empty text as
    // acceptance.
    const Case cases[] = {
        {entry({{1, "10.00"}, {3, "-5.00"}}), 2,
         "El importe de CTA.CTE. MEDICAMENTOS no puede ser negativo"},
        {stale, 0, ""},
        {entry({{2, "100000.00"}}), 1,
         "El importe de CONTADO PERFUMERIA no puede pasar de 99,999.99"},
        {entry({{1, "60000.00"}, {3, "50000.00"}}), kTotalBox,
         "El TOTAL no puede pasar de 99,999.99"},
        {entry({{1, "10000.00"}}, RegisterMode::CreditNote, "12"), 0,
         "El importe de CONTADO MEDICAMENTO no puede pasar de 9,999.99 en una nota de credito"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::optional<RegisterRefusal> r = checkRegister(c.e);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->box, c.box);
        EXPECT_EQ(r->message, c.message);
    }
    // The limits themselves are accepted: 99999.99 on a ticket and 9999.99 on a credit note. One
    // cent more on the credit note is the 10000.00 refused above.
    EXPECT_FALSE(checkRegister(entry({{1, "99999.99"}})));
    EXPECT_FALSE(checkRegister(entry({{1, "9999.99"}}, RegisterMode::CreditNote)));
}

TEST(Registradora, TicketCommands) {
    RecordingPrinter printer;
    // The ticket number is read from the reply to the closing command, where "00000321" becomes
    // 321.
    printer.reply("@TIQUECIERRA", {"00000321"});
    RecordingOperator op(&printer);
    PrintOutcome o =
        printRegister(entry({{1, "50.00"}, {7, "10.00"}}), kSetup, printer.loader(), op);
    EXPECT_EQ(o.state, PrintOutcome::State::Printed);
    EXPECT_EQ(o.number, 321);
    EXPECT_EQ(o.point, "B002");
    // One item goes out for each bucket with an amount, at the full price with VAT included:
    // bucket 1 with rate .0000 and bucket 7 with .2100. The five zero buckets send nothing.
    EXPECT_EQ(printer.commands(),
              (Calls{"@SINCRO", "@TIQUEABRE|C",
                     "@TIQUEITEM|CONTADO MEDICAMENTO|1.000|50.00|.0000|M|1|00000000|0",
                     "@TIQUEITEM|TARJETA PERFUMERIA|1.000|10.00|.2100|M|1|00000000|0",
                     "@TIQUECIERRA|T"}));
    // commands() holds just the texts sent to the printer, whereas calls() also shows the library
    // being loaded, the port opened, the log set and the library released at the end.
    const Calls calls = printer.calls();
    EXPECT_EQ(calls[0], "load c:\\korvex\\include\\epsonlink");
    EXPECT_EQ(calls[1], "FP_OPEN COM1 9600");
    EXPECT_EQ(calls[3], "FP_SETLOG debug.log");
    EXPECT_EQ(calls.back(), "release");
    EXPECT_TRUE(op.notices.empty());
}

TEST(Registradora, CreditNoteCommandsWithTheTicketNumber) {
    RecordingPrinter printer;
    printer.reply("@FACTCIERRA", {"00000077"});
    RecordingOperator op(&printer);
    // The ticket number contains the bar that separates command fields. It must be replaced, or
    // every field after it would shift by one; the expected text has "45 6".
    PrintOutcome o = printRegister(entry({{2, "121.00"}}, RegisterMode::CreditNote, "45|6"), kSetup,
                                   printer.loader(), op);
    EXPECT_EQ(o.point, "0002");
    EXPECT_EQ(printer.commands(),
              (Calls{"@PONEENCABEZADO|5|" + std::string(20, ' ') + "|",
                     "@FACTABRE|M|C|B|1|P|12|I|F|CONSUMIDOR FINAL|" + D +
                         "|DNI|00000000|N|CONSUMIDOR FINAL|" + D +
                         "|Corresp.Fact.0002-45 6|0002- 45 6|" + D + "|C",
                     "@FACTITEM|CONTADO PERFUMERIA|1.000|121.00|.2100|M|0001|00000000|" + D + "|" +
                         D + "|" + D + "|0000|.00",
                     "@FACTCIERRA|M|B|FINAL"}));
}

TEST(Registradora, ARefusalSendsOnlyTheCancelAndACloseInDoubtIsSaid) {
    struct Case {
        RegisterMode mode;
        const char* refused;
        const char* cancel;
        const char* message;
    };
    // Each mode has its own cancel command and its own message, and each is refused once at the
    // opening and once at an item.
    const Case cases[] = {
        {RegisterMode::Ticket, "@TIQUEABRE", "@TIQUECANCELA", kTicketNoGenerado},
        {RegisterMode::Ticket, "@TIQUEITEM", "@TIQUECANCELA", kTicketNoGenerado},
        {RegisterMode::CreditNote, "@FACTABRE", "@FACTCANCELA", kNotaCreditoNoGenerada},
        {RegisterMode::CreditNote, "@FACTITEM", "@FACTCANCELA", kNotaCreditoNoGenerada},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        RecordingPrinter printer;
        printer.refuse(c.refused, 0, 0x0020);
        RecordingOperator op(&printer);
        // Two buckets hold amounts, so a run that ignored a refused first item would go on to send
        // a second one.
        PrintOutcome o = printRegister(entry({{1, "5.00"}, {2, "6.00"}}, c.mode, "9"), kSetup,
                                       printer.loader(), op);
        EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted);
        const Calls sent = printer.commands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.cancel);
        // rfind with position 0 is a test for "starts with". The last command but one must be the
        // refused one, so the cancel follows it directly.
        EXPECT_EQ(sent[sent.size() - 2].rfind(c.refused, 0), 0u);  // nothing after the refusal
        ASSERT_FALSE(op.notices.empty());
        EXPECT_EQ(op.notices.back().text, c.message);
    }
    // The close fails in two ways: refused outright, or accepted with no number scripted in the
    // reply. Both end as Unknown and not NotPrinted, and no cancel is sent after the close.
    for (bool refusedClose : {true, false}) {
        RecordingPrinter printer;
        if (refusedClose)
            printer.refuse("@TIQUECIERRA", 0, 0x0020);
        RecordingOperator op(&printer);
        PrintOutcome o = printRegister(entry({{1, "5.00"}}), kSetup, printer.loader(), op);
        EXPECT_EQ(o.state, PrintOutcome::State::Unknown);
        EXPECT_EQ(printer.commands().back(), "@TIQUECIERRA|T");
        EXPECT_EQ(op.notices.back().text, kStateUnknown);
    }
    RecordingPrinter printer;
    // With the port not open not even @SINCRO goes out, so the result can be a definite
    // NotPrinted.
    printer.openResult(-1);
    RecordingOperator op(&printer);
    EXPECT_EQ(printRegister(entry({{1, "5.00"}}), kSetup, printer.loader(), op).state,
              PrintOutcome::State::NotPrinted);
    EXPECT_TRUE(printer.commands().empty());
}

TEST(Registradora, HeadersOfATicketAndACreditNote) {
    korvex::testing::TempDir dir;
    const auto file = dir.path() / "diario.dbf";
    table::Table::create(file, tables::diario());
    table::Table diario = table::Table::open(file, tables::diario());
    // The shift supplies the cash number "03", the cash date and the "07" stored in DIACAJARO. Its
    // date is a day before the time stamp passed to recordRegister, which lets the checks tell the
    // two apart.
    accounts::Shift shift{"03", "20261226", "07", "N", "0X"};
    // checkRegister would refuse the negative bucket; recordRegister is called directly here and
    // books what it is given.
    const RegisterEntry ticket = entry({{1, "50.00"}, {3, "-2.00"}, {7, "10.00"}});
    const RegisterEntry credit = entry({{2, "121.00"}}, RegisterMode::CreditNote, "45");
    // The outcome is built by hand, so this test needs no printer.
    ASSERT_TRUE(recordRegister(ticket, kSetup, PrintOutcome::printed(321, "B002"), shift,
                               {"20261227", "06:30:00"}, diario, table::LockWait::tryOnce()));
    ASSERT_TRUE(recordRegister(credit, kSetup, PrintOutcome::printed(77, "0002"), shift,
                               {"20261227", "06:31:00"}, diario, table::LockWait::tryOnce()));

    table::Table t = table::Table::open(file);  // in record order
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.getString("DIATIP"), "04");
    EXPECT_EQ(t.getString("DIAPTEM"), "B002");
    EXPECT_EQ(t.getDecimal("DIANRO"), d("321"));
    // A negative bucket prints no item but is booked and counts in the split.
    EXPECT_EQ(t.getDecimal("DIATEXE"), d("48.00"));
    EXPECT_EQ(t.getDecimal("DIATGRA"), d("8.26"));
    EXPECT_EQ(t.getDecimal("DIATIVA1"), d("1.74"));
    EXPECT_EQ(t.getDecimal("DIACAJ01"), d("50.00"));
    EXPECT_EQ(t.getDecimal("DIACAJ03"), d("-2.00"));
    EXPECT_EQ(t.getDecimal("DIACAJ07"), d("10.00"));
    // Character fields come back at full width, so the expected texts carry their trailing blanks.
    EXPECT_EQ(t.getString("DIANOM"), "CONSUMIDOR FINAL    ");
    EXPECT_EQ(t.getString("DIACUI"), "00000000000  ");
    EXPECT_EQ(t.getString("DIAFAC"), "T");
    EXPECT_EQ(t.getString("DIATIVA"), "4");
    EXPECT_EQ(t.getString("DIATIPDTO"), "I");
    EXPECT_EQ(t.getString("DIATEST"), " ");
    // The shift's cash date, not the 20261227 of the time stamp.
    EXPECT_EQ(t.getDate("DIAFECTUR"), "20261226");
    EXPECT_EQ(t.getString("DIACAJNRO"), "03");
    EXPECT_EQ(t.getString("DIACAJARO"), "07");
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.getString("DIATIP"), "04");  // not "11"
    EXPECT_EQ(t.getString("DIAPTEM"), "0002");
    // The split is negated along with the bucket: -100.00 and -21.00 make up the -121.00.
    EXPECT_EQ(t.getDecimal("DIATGRA"), d("-100.00"));
    EXPECT_EQ(t.getDecimal("DIATIVA1"), d("-21.00"));
    EXPECT_EQ(t.getDecimal("DIACAJ02"), d("-121.00"));

    // A second handle holds the file lock, so the single attempt of tryOnce fails. recordRegister
    // must then return false and append nothing, which leaves the two earlier records.
    table::Table other = table::Table::open(file, tables::diario());
    ASSERT_TRUE(other.lockFile());
    EXPECT_FALSE(recordRegister(ticket, kSetup, PrintOutcome::printed(322, "B002"), shift,
                                {"20261227", "06:32:00"}, diario, table::LockWait::tryOnce()));
    EXPECT_EQ(diario.recCount(), 2u);
}

}  // namespace
}  // namespace korvex::invoicing::printing
