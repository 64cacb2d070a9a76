// Whole documents as the system sends them, checked in the journal and in
// the numbers the closing answers give back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/tests/wire.h"

namespace korvex::fiscalsim::test {
namespace {

// The tests put a simulated printer on a Bench, send it command bytes with their fields, and
// compare the fiscal status word, the number a closing command returns and the JSON line left in
// the journal. A document runs from an opening command through lines and payments to a close or a
// cancel, and later steps lean on the counters, header and totals that earlier ones left behind.
// The Epson tests send amounts as digits with implied decimals, the Hasar tests with a written
// point. Commands whose answer is ignored still matter, because a later status or journal line
// depends on them.
const bool kUtc = [] {
    // The zone is set during static initialisation, before a test body of this file runs, and
    // tzset makes the C library take it up. The expected dates and times are literal text, so they
    // must not shift with the zone of the machine running the tests.
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

// A plain text search: key order, spacing and number format in the wanted part must match the
// journal exactly. It does not tell where in the line the part stands or how often, so parts are
// chosen long enough to be unmistakable.
bool has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

// Epson field encodings written out by hand: quantities with three implied
// decimals in eight digits, prices with two in nine, VAT as a fraction in four.
const std::vector<std::string> kInvoiceAOpen = {"T",
                                                "C",
                                                "A",
                                                "1",
                                                "P",
                                                "17",
                                                "I",
                                                "I",
                                                "FARMACIA TEST SA         -0001",
                                                "AV SIEMPRE 742",
                                                "CUIT",
                                                "30123456789",
                                                "N",
                                                "LOCALIDAD",
                                                kDel,
                                                "VTA.CONTADO",
                                                "Ven.:01-PEREZ",
                                                "\xF4"
                                                "CONTADO",
                                                "G"};

// Builds the fields of an Epson invoice line with quantity 00001000 (1.000) and VAT 2100 (21.00),
// so the amount depends on the price alone. A field holding kDel stands for an empty one: of the
// three description extras here, the journal keeps just "AMOXICILINA 500".
std::vector<std::string> invoiceItem(const std::string& desc, const std::string& price, char kind) {
    return {desc, "00001000",        price, "2100", std::string(1, kind), "00001", "00000000",
            kDel, "AMOXICILINA 500", kDel,  "0000", "00000000000000000"};
}

// Works the ticket sums through: 2.000 x 12.50 = 25.00, less the 2.50 discount gives 22.50. Ticket
// prices include VAT, and the expected 4.34 is 25.00 x 21/121, so it comes from the item line
// before the discount.
TEST(Documents, EpsonTicketJournalLine) {
    Bench b(Family::Epson);
    EXPECT_EQ(b.send(0x2A, {"N"}).fiscal, "0600");  // @SINCRO finds nothing open
    EXPECT_EQ(b.send(0x40, {"C"}).fiscal, "3600");
    b.send(0x41, {"IBUPROFENO 400"});
    b.send(0x42, {"X 20 COMP", "00002000", "000001250", "2100", "M", "00001", "00000000",
                  "00000000000000000"});
    b.send(0x44, {"Dto FCIA ", "000000250", "D"});
    Answer close = b.send(0x45, {"T"});
    EXPECT_EQ(close.fiscal, "0600");
    ASSERT_EQ(close.fields, std::vector<std::string>{"00000001"});
    // ASSERT rather than EXPECT, since the next line indexes the journal and must not run when the
    // record is absent.
    ASSERT_EQ(b.journal.size(), 1u);
    EXPECT_EQ(b.journal[0],
              R"({"type":"document","kind":"ticket","letter":"","number":1,"status":"closed",)"
              R"("copy":0,"date":"2024-05-01","time":"10:00:00","header":[],"lines":[)"
              R"({"type":"text","text":"IBUPROFENO 400"},)"
              R"({"type":"item","description":"X 20 COMP","quantity":2.000,"price":12.50,)"
              R"("vat":21.00,"kind":"M","amount":25.00},)"
              R"({"type":"discount","text":"Dto FCIA ","amount":-2.50}],"payments":[],)"
              R"("total":22.50,"vat":4.34,"paid":0.00,"trailer":[]})");
    // Ticket 1 is closed, this one is cancelled by the "C" in the payment command, and the one
    // after it gets 3. The cancelled ticket has therefore used up number 2.
    EXPECT_EQ(b.send(0x40, {"C"}).fiscal, "3600");
    EXPECT_EQ(b.send(0x44, {"CANCELADO", "000000000", "C"}).fiscal, "0600");
    EXPECT_EQ(b.send(0x40, {"C"}).fiscal, "3600");
    EXPECT_EQ(b.send(0x45, {"T"}).fields, std::vector<std::string>{"00000003"})
        << "a cancelled ticket keeps its number";
}

TEST(Documents, EpsonInvoiceAWithBonusLineNetPricesAndDrawers) {
    Bench b(Family::Epson);
    ASSERT_EQ(b.send(0x60, kInvoiceAOpen).fiscal, "3600");
    b.send(0x62, invoiceItem("CAJA X 10", "000008264", 'M'));
    b.send(0x62, {kDel, "00001000", "000000826", "2100", "R", "00001", "00000000", kDel, kDel, kDel,
                  kDel, "00000000"});
    EXPECT_EQ(b.send(0x63, {"N", "SUB TOTAL"}).fiscal, "3600");
    // The amount comes from the twelve-digit field, 000000005000 = 50.00, and not from the 40.00
    // inside the text. It covers part of the 90.00 total, and the close below is accepted all the
    // same.
    b.send(0x64, {"T.O Social: 40.00", "000000005000", "T"});
    // Once paid, no more lines.
    EXPECT_EQ(b.send(0x62, invoiceItem("OTRA", "000000100", 'M')).fiscal, "B620");
    Answer close = b.send(0x65, {"T", "A", "FINAL"});
    ASSERT_EQ(close.fiscal, "0600");
    ASSERT_EQ(close.fields, std::vector<std::string>{"00000001"});
    b.send(0x7B);
    b.send(0x7C);
    ASSERT_EQ(b.journal.size(), 3u);
    const std::string& d = b.journal[0];
    EXPECT_TRUE(has(d, R"("kind":"invoice","letter":"A","number":1,"status":"closed")")) << d;
    EXPECT_TRUE(has(
        d,
        R"("buyer":{"name":"FARMACIA TEST SA         -0001","address":"AV SIEMPRE 742","vat":"I","doc_kind":"CUIT","doc_number":"30123456789","lines":["LOCALIDAD","","VTA.CONTADO","Ven.:01-PEREZ","\u00f4CONTADO"]})"))
        << d;
    EXPECT_TRUE(has(
        d,
        R"({"type":"item","description":"CAJA X 10","extra":["AMOXICILINA 500"],"quantity":1.000,"price":82.64,"vat":21.00,"kind":"M","amount":99.99})"))
        << d;
    EXPECT_TRUE(has(d, R"("kind":"R","amount":-9.99})")) << d;
    EXPECT_TRUE(has(d, R"("payments":[{"text":"T.O Social: 40.00","amount":50.00,"kind":"T"}])"))
        << d;
    EXPECT_TRUE(has(d, R"("total":90.00,"vat":15.62,"paid":50.00)")) << d;
    // A drawer command writes its own journal record after the invoice, with no document open,
    // which is why three records are expected above.
    EXPECT_EQ(b.journal[1], R"({"type":"drawer","drawer":1})");
    EXPECT_EQ(b.journal[2], R"({"type":"drawer","drawer":2})");
}

// A refused close leaves the invoice open, so the attempts can follow one another on the same
// document. Wrong fields on the right command give B610, while the ticket's closing command gives
// B620; both are the open status 3600 with error bits added.
TEST(Documents, EpsonCloseMustNameTheOpenDocument) {
    Bench b(Family::Epson);
    b.send(0x60, kInvoiceAOpen);
    EXPECT_EQ(b.send(0x65, {"M", "A", "FINAL"}).fiscal, "B610");  // not a credit note
    EXPECT_EQ(b.send(0x65, {"T", "B", "FINAL"}).fiscal, "B610");  // not letter B
    EXPECT_EQ(b.send(0x45, {"T"}).fiscal, "B620");                // not a ticket
    // "F" closes an invoice that was opened with "T", so the two name the same kind here, whereas
    // "M" above did not fit.
    EXPECT_EQ(b.send(0x65, {"F", "A", "FINAL"}).fields, std::vector<std::string>{"00000001"});
}

// After the cancel no document is open, so the payment and the close that a host still sends get
// 8620, which is the idle 0600 with 8020 added. The drawer command needs no document and works.
// The journal holds two records, the cancelled invoice and the drawer: refusals leave none.
TEST(Documents, EpsonCancelledInvoiceRefusesWhatTheSequenceSendsAfter) {
    Bench b(Family::Epson);
    b.send(0x60, kInvoiceAOpen);
    b.send(0x62, invoiceItem("CAJA X 10", "000008264", 'M'));
    EXPECT_EQ(b.send(0x64, {"CANCELADO", "000000000000", "C"}).fiscal, "0600");
    EXPECT_EQ(b.send(0x64, {"T.O Social:", "000000001000", "T"}).fiscal, "8620");
    EXPECT_EQ(b.send(0x65, {"T", "A", "FINAL"}).fiscal, "8620");
    EXPECT_EQ(b.send(0x7B).fiscal, "0600");
    ASSERT_EQ(b.journal.size(), 2u);
    EXPECT_TRUE(
        has(b.journal[0], R"("kind":"invoice","letter":"A","number":1,"status":"cancelled")"));
    // The next invoice A takes the next number.
    b.send(0x60, kInvoiceAOpen);
    EXPECT_EQ(b.send(0x65, {"T", "A", "FINAL"}).fields, std::vector<std::string>{"00000002"});
}

TEST(Documents, EpsonCreditNoteHasItsOwnNumbersAndTheHeaderLine) {
    Bench b(Family::Epson);
    b.send(0x60, {"T", "C", "B", "1", "P", "17", "I", "F", "CONSUMIDOR FINAL", kDel, "DNI",
                  "00000000", "N"});
    b.send(0x65, {"T", "B", "FINAL"});
    b.send(0x5D, {"00005", std::string(20, ' ')});
    ASSERT_EQ(b.send(0x60, {"M", "C", "B", "1", "P", "12", "I", "F", "JUAN PEREZ", kDel, "DNI",
                            "20111222", "N", "CONSUMIDOR FINAL", kDel,
                            "Corresp.Fact.B0001-     123", "B0001-      123", kDel, "C"})
                  .fiscal,
              "3600");
    // On letter B the price already includes VAT: 2.000 x 12.50 stays 25.00, with 25.00 x 21/121 =
    // 4.34 of VAT inside it.
    b.send(0x62, {"X 20 COMP", "00002000", "000001250", "2100", "M", "00001", "00000000", kDel,
                  "IBUPROFENO", kDel, "0000", "00000000000000000"});
    b.send(0x63, {"P", "SUBTOTAL"});
    Answer close = b.send(0x65, {"M", "B", "FINAL"});
    ASSERT_EQ(close.fields, std::vector<std::string>{"00000001"});
    ASSERT_EQ(b.journal.size(), 2u);
    const std::string& d = b.journal[1];
    EXPECT_TRUE(has(d, R"("kind":"credit_note","letter":"B","number":1)")) << d;
    EXPECT_TRUE(has(d, R"("header":["                    "])")) << d;
    EXPECT_TRUE(has(d, R"({"type":"subtotal","amount":25.00})")) << d;
    EXPECT_TRUE(has(d, R"("total":25.00,"vat":4.34)")) << d;
    // The credit note got number 1 from a counter of its own, and closing it did not move the one
    // for invoices B.
    EXPECT_EQ(b.core.printer().lastNumber("invoice_B"), 1);
}

TEST(Documents, EpsonInsurerDocumentAfterTheInvoice) {
    Bench b(Family::Epson);
    std::vector<std::string> dnfh = {"02",
                                     "123 OSDE BINARIO  ",
                                     "PLAN 210          40",
                                     kDel,
                                     kDel,
                                     "12345678",
                                     "PEREZ JUAN",
                                     kDel,
                                     kDel,
                                     kDel,
                                     kDel,
                                     "    4567",
                                     "Nro.Aut:998",
                                     kDel,
                                     "P",
                                     "N",
                                     "P",
                                     "N",
                                     "P"};
    b.send(0x40, {"C"});
    EXPECT_EQ(b.send(0x4F, dnfh).fiscal, "B620") << "not inside a ticket";
    b.send(0x45, {"T"});
    // A single command is the whole document: it answers with its number and the status is back at
    // 0600 at once. The attempt refused inside the ticket used no number and left no record, so
    // this one is 1 and the journal holds two lines.
    Answer a = b.send(0x4F, dnfh);
    EXPECT_EQ(a.fiscal, "0600");
    ASSERT_EQ(a.fields, std::vector<std::string>{"00000001"});
    ASSERT_EQ(b.journal.size(), 2u);
    EXPECT_TRUE(has(b.journal[1], R"("kind":"dnfh","form":"02","number":1)")) << b.journal[1];
    // The last five fields, P N P N P, are joined into one string of flags in the order sent.
    EXPECT_TRUE(has(b.journal[1], R"("flags":"PNPNP")")) << b.journal[1];
    EXPECT_TRUE(has(b.journal[1], R"("    4567","Nro.Aut:998","")")) << b.journal[1];
}

// Sets up a day with one ticket of 12.10 (VAT 12.10 x 21/121 = 2.10), one cancelled ticket and one
// credit note B of 2.42 (VAT 0.42). Credit notes have totals of their own and are not subtracted
// from sales, and a cancelled document counts under "cancelled" alone.
TEST(Documents, XAndZClosingsTheirTotalsAndTheFiscalMemoryReports) {
    Bench b(Family::Epson);
    b.send(0x40, {"C"});
    b.send(0x42, {"A", "00001000", "000001210", "2100", "M", "00001", "00000000", "0"});
    b.send(0x45, {"T"});
    b.send(0x40, {"C"});
    b.send(0x44, {"CANCELADO", "000000000", "C"});
    b.send(0x60, {"M", "C", "B", "1", "P", "12", "I", "F", "X", kDel, "DNI", "1", "N"});
    b.send(0x62, invoiceItem("NC", "000000242", 'M'));
    b.send(0x65, {"M", "B", "FINAL"});

    Answer x = b.send(0x39, {"X", "P"});
    ASSERT_EQ(x.fields, std::vector<std::string>{"0001"});
    EXPECT_EQ(b.journal.back(),
              R"({"type":"closing","kind":"X","number":1,"date":"2024-05-01","time":"10:00:00",)"
              R"("documents":{"ticket":1,"invoice":0,"credit_note":1,"non_fiscal":0,"dnfh":0,)"
              R"("cancelled":1},"total":12.10,"vat":2.10,"credit_total":2.42,"credit_vat":0.42})");

    b.send(0x40, {"C"});
    EXPECT_EQ(b.send(0x39, {"Z", "P"}).fiscal, "B620") << "no Z with a document open";
    // The refused Z left the ticket open, so it has to be cancelled before a Z can pass. That
    // raises "cancelled" to 2, while the total is still 12.10: the X before it reset nothing.
    b.send(0x44, {"CANCELADO", "000000000", "C"});
    Answer z = b.send(0x39, {"Z", "P"});
    ASSERT_EQ(z.fields, std::vector<std::string>{"0001"});
    EXPECT_TRUE(has(b.journal.back(), R"("kind":"Z","number":1,)"));
    EXPECT_TRUE(has(b.journal.back(), R"("cancelled":2},"total":12.10,)"));
    // A second Z straight after the first shows the day's counts and amounts back at zero. The X
    // that follows is number 2, so X and Z are numbered apart and a Z does not restart the X
    // count.
    ASSERT_EQ(b.send(0x39, {"Z", "P"}).fields, std::vector<std::string>{"0002"});
    EXPECT_TRUE(has(b.journal.back(), R"("ticket":0,"invoice":0,"credit_note":0)"));
    EXPECT_TRUE(has(b.journal.back(), R"("total":0.00,)"));
    EXPECT_EQ(b.send(0x39, {"X", "P"}).fields, std::vector<std::string>{"0002"});

    // Fiscal memory: both Z closings, by number (as "@AUDITORIAZ" sends them) and by date.
    EXPECT_EQ(b.send(0x3B, {"0001", "0001", "d"}).fiscal, "0600");
    EXPECT_EQ(b.journal.back(),
              R"({"type":"report","kind":"by_number","from":1,"to":1,"mode":"d","closings":[)"
              R"({"number":1,"date":"2024-05-01","total":12.10,"vat":2.10,"credit_total":2.42,)"
              R"("documents":2}]})");
    b.send(0x3A, {"240501", "240501", "T"});
    EXPECT_TRUE(has(b.journal.back(), R"("kind":"by_date","from":"240501","to":"240501")"));
    EXPECT_TRUE(has(b.journal.back(), R"({"number":2,"date":"2024-05-01")"));
    // A period without closings still produces a report, with an empty list. A date that is not
    // six digits, as in the last call, is refused with 8610.
    b.send(0x3A, {"240502", "240601", "T"});
    EXPECT_TRUE(has(b.journal.back(), R"("closings":[])"));
    EXPECT_EQ(b.send(0x3A, {"2405", "240601", "T"}).fiscal, "8610");
}

TEST(Documents, DateAndTimeSetAndRead) {
    Bench b(Family::Hasar);
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces. Lists with a single element elsewhere do without them.
    EXPECT_EQ(b.send(0x59).fields, (std::vector<std::string>{"240501", "100000"}));
    EXPECT_EQ(b.send(0x58, {"241231", "235958"}).fiscal, "0600");
    EXPECT_EQ(b.send(0x59).fields, (std::vector<std::string>{"241231", "235958"}));
    // Month 13 is refused, though the field has the right length, so the value is checked as well
    // as the form.
    EXPECT_EQ(b.send(0x58, {"241331", "000000"}).fiscal, "8610");
}

TEST(Documents, HasarInvoiceAAsThe615SendsItThenTwoCopies) {
    Bench b(Family::Hasar);
    b.send(0x98);  // "@Cancel" first, refused with nothing open
    for (const char* line : {"3", "4", "5"})
        b.send(0x5D, {line, kDel});
    // The buyer must be given before the invoice A is opened; the last line of this test shows the
    // open refused without one.
    b.send(0x62, {"FARMACIA TEST SA", "30123456789", "I", "C", "AV SIEMPRE 742"});
    ASSERT_EQ(b.send(0x40, {"A", "T"}).fiscal, "3600");
    for (int line = 11; line <= 20; ++line)
        b.send(0x5D, {std::to_string(line), kDel});
    b.send(0x41, {"O.S. 40.00% 33.06", "1"});
    // The price is rounded to cents before VAT is added: 82.6446 becomes 82.64, and 82.64 x 1.21 =
    // 99.99. Unrounded it would come to 100.00. The discount then gives 91.73 but leaves the VAT
    // at 17.35.
    b.send(0x42, {"AMOXICILINA 500", "1.00000", "82.6446", "21.00", "M", "0.0", "1", "B"});
    b.send(0x55, {"Descuento Item ", "8.26", "m", "2", "T"});
    EXPECT_EQ(b.send(0x43, {"P", "A", "1"}).fiscal, "3600");
    b.send(0x5D, {"16", "Vendedor: 01 PEREZ"});
    Answer close = b.send(0x45);
    ASSERT_EQ(close.fields, std::vector<std::string>{"00000001"});
    ASSERT_EQ(b.journal.size(), 1u);
    // A copy, not a reference as in the Epson tests: the reprints below add to the journal while d
    // is still in use, and a growing container may move its elements.
    const std::string d = b.journal[0];
    EXPECT_TRUE(has(d, R"("kind":"invoice","letter":"A","number":1,"status":"closed","copy":0)"))
        << d;
    EXPECT_TRUE(has(
        d,
        R"("buyer":{"name":"FARMACIA TEST SA","address":"AV SIEMPRE 742","vat":"I","doc_kind":"C","doc_number":"30123456789"})"))
        << d;
    EXPECT_TRUE(has(d, R"("quantity":1.000,"price":82.64,"vat":21.00,"kind":"M","amount":99.99})"))
        << d;
    EXPECT_TRUE(has(d, R"({"type":"discount","text":"Descuento Item ","amount":-8.26})")) << d;
    EXPECT_TRUE(has(d, R"("total":91.73,"vat":17.35)")) << d;
    EXPECT_TRUE(has(d, R"("trailer":["Vendedor: 01 PEREZ"])")) << d;

    // "@DNFHFarmacias|2|" comes out as two reprints.
    b.send(0x99);
    b.send(0x99);
    ASSERT_EQ(b.journal.size(), 3u);
    for (int copy : {1, 2}) {
        std::string want = d;
        // The 8 is the length of "copy":0 with its quotes. Nothing but the copy number may differ
        // from the original, and since the original is record 0, copy n is record n.
        want.replace(want.find(R"("copy":0)"), 8, "\"copy\":" + std::to_string(copy));
        EXPECT_EQ(b.journal[copy], want);
    }
    // The buyer was for that invoice only.
    EXPECT_EQ(b.send(0x40, {"A", "T"}).fiscal, "8620");
}

TEST(Documents, HasarTicketCreditNoteAndReprintRules) {
    Bench b(Family::Hasar);
    EXPECT_EQ(b.send(0x99).fiscal, "8620") << "nothing to reprint yet";
    b.send(0x40, {"T", "T"});
    b.send(0x42, {"CHICLE", "2.00000", "1.2500", "21.00", "M", "0.0", "1", "T"});
    EXPECT_EQ(b.send(0x99).fiscal, "B620") << "not while a document is open";
    b.send(0x43, {"P", "A", "0"});
    // 20.00 is paid on a total of 2.50 (2 x 1.25): the payment is recorded as handed over and the
    // total is not changed by it.
    b.send(0x44, {"Efectivo", "20.00", "T", "0"});
    EXPECT_EQ(b.send(0x45).fields, std::vector<std::string>{"00000001"});
    EXPECT_TRUE(has(b.journal.back(),
                    R"("payments":[{"text":"Efectivo","amount":20.00,"kind":"T"}],"total":2.50)"));

    // The reference is given before the credit note opens. The refused attempt for letter A does
    // not use it up, since the note for letter B below still carries it.
    b.send(0x93, {"1", "12345"});
    EXPECT_EQ(b.send(0x80, {"R", "T", "0"}).fiscal, "8620") << "credit note A needs its buyer";
    // A Hasar credit note opens with 2600, not the 3600 of a ticket, so a host cannot wait for one
    // fixed "open" status. A620 below is that 2600 with 8020 added: the note stays open for its
    // own close.
    ASSERT_EQ(b.send(0x80, {"S", "T", "0"}).fiscal, "2600");
    b.send(0x42, {"RESMA", "1.00000", "5.5000", "21.00", "M", "0.0", "1", "T"});
    EXPECT_EQ(b.send(0x45).fiscal, "A620") << "a credit note closes with CloseDNFH";
    Answer c = b.send(0x81);
    ASSERT_EQ(c.fields, std::vector<std::string>{"00000001"});
    EXPECT_TRUE(has(b.journal.back(), R"("kind":"credit_note","letter":"B","number":1)"));
    EXPECT_TRUE(has(b.journal.back(), R"("reference":"12345")"));
    EXPECT_TRUE(has(b.journal.back(), R"("total":5.50)"));

    b.send(0x48);
    b.send(0x49, {"Linea de texto no fiscal 1", "0"});
    EXPECT_EQ(b.send(0x4A).fields, std::vector<std::string>{"00000001"});
    EXPECT_TRUE(has(b.journal.back(), R"("kind":"non_fiscal","letter":"","number":1)"));
}

// The first Bench lives in an inner scope so that it is gone before the second one reads the same
// file. Ticket 1 was closed and the ticket left open used up number 2, so the first ticket after
// the restart is 3.
TEST(Documents, StateFileKeepsNumbersHeaderAndFiscalMemory) {
    korvex::testing::TempDir dir;
    std::string state = (dir / "printer.state").string();
    {
        Bench b(Family::Epson, 0, state);
        b.send(0x5D, {"00003", "FARMACIA CENTRAL"});
        b.send(0x40, {"C"});
        b.send(0x45, {"T"});
        b.send(0x39, {"Z", "P"});
        b.send(0x40, {"C"});  // left open: the printer restarts without it
    }
    Bench b(Family::Epson, 0, state);
    EXPECT_EQ(b.send(0x2A, {"N"}).fiscal, "0600");
    b.send(0x40, {"C"});
    EXPECT_EQ(b.send(0x45, {"T"}).fields, std::vector<std::string>{"00000003"});
    EXPECT_TRUE(has(b.journal.back(), R"("header":["FARMACIA CENTRAL"])"));
    EXPECT_EQ(b.send(0x39, {"Z", "P"}).fields, std::vector<std::string>{"0002"});
    // One closing comes from before the restart and one from after it, so the memory is continued
    // and not begun again.
    ASSERT_EQ(b.core.printer().fiscalMemory().size(), 2u);
}

}  // namespace
}  // namespace korvex::fiscalsim::test
