// The manual class-A invoice: the checks before anything is sent and the
// command texts, byte for byte.
#include <gtest/gtest.h>

#include "engine/print/facta.h"
#include "engine/print/tests/print_fixture.h"

namespace korvex::engine::print::testing {
namespace {

// The taxed step must come before the rate step, because the total is worked out from what it
// leaves, and it is skipped when nothing is taxed. Kind F is an invoice; the N used further down
// makes a credit note.
FactaEntry filled(const char* exempt, const char* taxed, const char* kind = "F") {
    FactaEntry e;
    e.name = "ACME SA";
    e.address = "AV. SIEMPRE VIVA 742";
    e.locality = "ROSARIO";
    e.cuit = "30-12345678-9";
    e.detail1 = "HONORARIOS";
    e.detail2 = "DICIEMBRE";
    e.exempt = dec(exempt);
    e.taxed = dec(taxed);
    e.kindId = kind;
    if (!e.taxed.isZero())
        factaAfterTaxed(e);
    factaAfterRate(e);
    return e;
}

// The item command expected for one amount: quantity 1.00, and the rate as a fraction, so 21 % is
// .2100 and an exempt amount .0000. D is what a field without data carries.
std::string item(const std::string& price, const std::string& rate) {
    return "@FACTITEM|HONORARIOS|1.00|" + price + "|" + rate + "|M|0001|0.000000" + D + "|" + D +
           "|DICIEMBRE|" + D + "|00000000";
}

// The total is the sum of the three parts, 50 + 100 + 21.00.
TEST(Facta, AmountEntryWorksVatAndTotal) {
    FactaEntry e = filled("50", "100");
    EXPECT_EQ(e.rate, dec("21"));
    EXPECT_EQ(e.vat, dec("21.00"));
    EXPECT_EQ(e.total, dec("171.00"));
    // Halves go away from zero: 0.50 * 21 % = 0.105.
    EXPECT_EQ(factaVat(dec("0.50")), dec("0.11"));
    // 33.33 at 21 % is 6.9993, which rounds to 7.00.
    EXPECT_EQ(factaVat(dec("33.33")), dec("7.00"));
}

// Prints on point 2, which comes back as A002. The close is answered with 00000123 unless numbered
// is false; a test that wants a refused close or one without a number has to pass false.
struct FactaRun {
    Doc r;
    PrintOutcome print(const FactaEntry& e, bool numbered = true) {
        if (numbered)
            r.printer.reply("@FACTCIERRA", {"00000123"});
        return printFacta(e, "COM1", "2", r.printer.loader(), r.ui, r.log);
    }
    std::vector<std::string> written() const { return r.commands(); }
};

// The opening for the entry made by filled. The letter at index 10, right after the first bar, is
// the kind of document, and the credit note test changes just that one.
const std::string kOpening = "@FACTABRE|F|C|A|1|P|12|I|I|ACME SA|" + D +
                             "|CUIT|30-12345678-9|N|AV. SIEMPRE VIVA 742|ROSARIO|" + D +
                             "|S/remito|" + D + "|C";

std::vector<std::string> sequence(const std::string& opening, std::vector<std::string> items,
                                  const std::string& close) {
    std::vector<std::string> w{"@SINCRO", "@PONEENCABEZADO|5|" + std::string(20, ' ') + "|",
                               opening};
    w.insert(w.end(), items.begin(), items.end());
    w.push_back("@FACTSUBTOTAL|N|SUB TOTAL");
    w.push_back(close);
    return w;
}

// The driver calls are checked apart from the commands: the library is loaded and the port opened
// before anything is written.
TEST(Facta, WholeInvoiceOverTheDriver) {
    FactaRun run;
    FactaEntry e = filled("50", "100");
    PrintOutcome o = run.print(e);
    EXPECT_EQ(o.state, PrintOutcome::State::Printed);
    EXPECT_EQ(o.point, "A002");
    EXPECT_EQ(o.number, 123);
    const std::vector<std::string> calls = run.r.printer.calls();
    // Stops the test here if calls are missing, since the lines below index up to 3.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "load c:\\korvex\\motorEpson\\epsonlink");
    EXPECT_EQ(calls[1], "FP_OPEN COM1 9600");
    EXPECT_EQ(calls[3], "FP_SETLOG c:\\korvex\\include\\DEBUG.LOG");
    // The exempt part goes ahead of the taxed one.
    EXPECT_EQ(run.written(), sequence(kOpening, {item("50.00", ".0000"), item("100.00", ".2100")},
                                      "@FACTCIERRA|F|A|FINAL"));
    // A document that prints well tells the operator nothing.
    EXPECT_TRUE(run.r.ui.told.empty());
}

// The amounts decide which items are sent, not the rate. With 50 exempt, 0 taxed and 21 left in
// the rate box there is one item at .0000 and no empty taxed item after it.
TEST(Facta, OneItemPerPartThatIsNotZero) {
    struct Case {
        const char *exempt, *taxed, *rate;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"0", "100", "21", {item("100.00", ".2100")}},
        {"50", "0", "0", {item("50.00", ".0000")}},
        // An exempt sale after leaving the taxed box, with 21 in the rate.
        {"50", "0", "21", {item("50.00", ".0000")}},
        {"50", "100", "21", {item("50.00", ".0000"), item("100.00", ".2100")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.exempt) + " " + c.taxed + " " + c.rate);
        FactaEntry e = filled(c.exempt, c.taxed);
        // The rate is set after filled has done its work, so the rate step has to run again to
        // bring VAT and total into line with it.
        e.rate = dec(c.rate);
        factaAfterRate(e);
        // An empty result means that the entry was accepted.
        EXPECT_FALSE(checkFacta(e));
        FactaRun run;
        EXPECT_EQ(run.print(e).state, PrintOutcome::State::Printed);
        EXPECT_EQ(run.written(), sequence(kOpening, c.items, "@FACTCIERRA|F|A|FINAL"));
    }
}

// The kind must change in two places, the opening and the close, where F becomes M. The amount
// stays positive in the command.
TEST(Facta, CreditNote) {
    FactaRun run;
    FactaEntry e = filled("0", "100", "N");
    EXPECT_EQ(run.print(e).state, PrintOutcome::State::Printed);
    std::string opening = kOpening;
    opening[10] = 'M';
    EXPECT_EQ(run.written(), sequence(opening, {item("100.00", ".2100")}, "@FACTCIERRA|M|A|FINAL"));
}

// Outer blanks go first and the cut comes after: detail1 is 2 blanks and 25 letters, and 20
// letters remain, not 18. A bar is replaced by a blank, so "ACME | SA" ends up with three blanks
// in the middle. The locality is cut from 45 to 40.
TEST(Facta, TextsCutAndBarsBlanked) {
    FactaRun run;
    FactaEntry e = filled("10", "0");
    e.name = "  ACME | SA  ";
    e.locality = std::string(45, 'L');
    e.detail1 = "  " + std::string(25, 'A');
    e.detail2 = "X|Y";
    run.print(e);
    const std::vector<std::string> w = run.written();
    // Synchronise, header line, opening, one item, subtotal and close make six, which puts the
    // opening at index 2 and the item at 3.
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[2], "@FACTABRE|F|C|A|1|P|12|I|I|ACME   SA|" + D + "|CUIT|30-12345678-9|N|" +
                        "AV. SIEMPRE VIVA 742|" + std::string(40, 'L') + "|" + D + "|S/remito|" +
                        D + "|C");
    EXPECT_EQ(w[3], "@FACTITEM|" + std::string(20, 'A') + "|1.00|10.00|.0000|M|0001|0.000000" + D +
                        "|" + D + "|X Y|" + D + "|00000000");
}

// Before the close no document has been issued, so a refusal can be reported as NotPrinted with
// certainty, and the open document is cancelled. The cancel must directly follow the refused
// command: going on would send items or a close to a document already given up.
TEST(Facta, RefusalsBeforeTheCloseSendOnlyTheCancel) {
    for (const char* refused : {"@FACTABRE", "@FACTITEM", "@FACTSUBTOTAL"}) {
        SCOPED_TRACE(refused);
        FactaRun run;
        run.r.printer.refuse(refused, 0x0000, 0x0020);
        PrintOutcome o = run.print(filled("50", "100"));
        EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted);
        const std::vector<std::string> w = run.written();
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(w.back(), "@FACTCANCELA");
        EXPECT_EQ(w[w.size() - 2].substr(0, std::string(refused).size()), refused);
        ASSERT_FALSE(run.r.ui.told.empty());
        EXPECT_EQ(run.r.ui.told.back(), "FACTURA NO GENERADA");
        // The library must be let go after a failure too.
        EXPECT_TRUE(run.r.printer.released());
    }
}

// The close is the turning point. Once it has been sent, a refusal or an answer without a number
// proves nothing about the paper, so the state is Unknown and the operator is told so; only a port
// that never opened is surely NotPrinted.
TEST(Facta, CloseInDoubtOrPortClosedIsNotPrinted) {
    {
        // The false leaves the close to the refusal scripted here, with no number prepared for it.
        FactaRun run;
        run.r.printer.refuse("@FACTCIERRA", 0x0000, 0x0020);
        EXPECT_EQ(run.print(filled("50", "100"), false).state, PrintOutcome::State::Unknown);
        EXPECT_EQ(run.r.ui.told.back(), kStateUnknown);
        EXPECT_EQ(run.r.log.rows.size(), 1u);
    }
    {
        FactaRun run;  // accepted without a number
        EXPECT_EQ(run.print(filled("50", "100"), false).state, PrintOutcome::State::Unknown);
        EXPECT_EQ(run.r.ui.told.back(), kStateUnknown);
        EXPECT_EQ(run.r.log.rows.size(), 1u);
    }
    {
        FactaRun run;
        run.r.printer.openResult(-1);
        PrintOutcome o = run.print(filled("50", "100"));
        EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted);
        // Nothing at all is written, not even a cancel, as there is no document to cancel.
        EXPECT_TRUE(run.written().empty());
        EXPECT_EQ(run.r.ui.told.size(), 1u);
        EXPECT_EQ(run.r.log.rows.size(), 1u);
    }
}

// Every case starts from an entry that passes and spoils one thing, so the message names that
// check and no earlier one. The box tells the form where the operator has to correct.
TEST(Facta, ChecksInOrder) {
    struct Case {
        void (*spoil)(FactaEntry&);
        FactaBox box;
        std::string message;
    };
    const Case cases[] = {
        {[](FactaEntry& e) { e.name = "   "; }, FactaBox::Name,
         "Tiene que ingresar la Razon Social"},
        {[](FactaEntry& e) { e.name = " ACME"; }, FactaBox::Name,
         "Tiene que ingresar la Razon Social"},
        {[](FactaEntry& e) { e.address = ""; }, FactaBox::Address,
         "Tiene que ingresar el Domicilio"},
        {[](FactaEntry& e) { e.locality = ""; }, FactaBox::Locality,
         "Tiene que ingresar La Localidad"},
        {[](FactaEntry& e) { e.cuit = ""; }, FactaBox::Cuit,
         "Tiene que ingresar el Numero de Cuit"},
        {[](FactaEntry& e) { e.detail1 = ""; }, FactaBox::Detail1,
         "Tiene que ingresar por lo menos el 1er detalle de la factura"},
        {[](FactaEntry& e) { e.total = dec("0"); }, FactaBox::Total,
         "Tiene que ingresar el Importe de la Factura"},
        {[](FactaEntry& e) {
             // The rate step runs again so that the total agrees with the new amount: -10 + 100 +
             // 21 is 111. The sign is then the one thing wrong.
             e.exempt = dec("-10");
             factaAfterRate(e);
         },
         FactaBox::Exempt, "Los importes no pueden ser negativos"},
        {[](FactaEntry& e) {
             e.rate = dec("10.5");
             factaAfterRate(e);
         },
         FactaBox::Rate, "El Iva del importe gravado tiene que ser 21 %"},
        {[](FactaEntry& e) {
             // VAT and total are lowered together, so the sum still holds: 50 + 100 + 20 is 170. A
             // check of the sum alone would let this through.
             e.vat = dec("20.00");
             e.total = dec("170.00");
         },
         FactaBox::Vat,
         "El Iva tiene que ser 21.00 (el 21 % del importe gravado, el que cobra la impresora)"},
        // A VAT left over from an earlier taxed amount, with the rate at 0.
        {[](FactaEntry& e) {
             // At a rate of 0 the rate step leaves the 21.00 standing, so it is the check that has
             // to notice that nothing is taxed any more.
             e.taxed = dec("0");
             e.rate = dec("0");
             factaAfterRate(e);
         },
         FactaBox::Vat,
         "El Iva tiene que ser 0.00 (el 21 % del importe gravado, el que cobra la impresora)"},
        {[](FactaEntry& e) { e.total = dec("170.00"); }, FactaBox::Total,
         "El Total tiene que ser 171.00 (Excento + Gravado + Iva)"},
        {[](FactaEntry& e) {
             // 99879.00 + 100 + 21 is 100,000.00, one cent over the limit.
             e.exempt = dec("99879.00");
             factaAfterRate(e);
         },
         FactaBox::Total, "El Total no puede pasar de 99,999.99"},
        {[](FactaEntry& e) {
             // A credit note has a lower limit: 9879.00 + 121 is 10,000.00, again one cent too
             // much, though an invoice could carry it.
             e.kindId = "N";
             e.exempt = dec("9879.00");
             factaAfterRate(e);
         },
         FactaBox::Total, "El Total no puede pasar de 9,999.99 en una nota de credito"},
    };
    for (const Case& c : cases) {
        FactaEntry e = filled("50", "100");
        c.spoil(e);
        auto r = checkFacta(e);
        // Must stop the test when nothing was refused, because the next lines read the result.
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->box, c.box) << c.message;
        EXPECT_EQ(r->message, c.message);
    }
    // The edges that fit.
    FactaEntry top = filled("99878.99", "100");
    // 99878.99 + 100 + 21.00 lands exactly on the limit, which is itself allowed.
    EXPECT_EQ(top.total, dec("99999.99"));
    EXPECT_FALSE(checkFacta(top));
    // 9878.99 + 121 is 9,999.99, the most a credit note may reach.
    FactaEntry credit = filled("9878.99", "100", "N");
    EXPECT_FALSE(checkFacta(credit));
}

}  // namespace
}  // namespace korvex::engine::print::testing

#include "invoicing/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::engine::print::testing {
namespace {

// Both kinds are booked from the same amounts into files of their own, so the rows can differ only
// by type and sign.
TEST(FactaRecord, InvoiceAndCreditNoteRowsReadBack) {
    korvex::testing::TempDir dir;
    for (bool invoice : {true, false}) {
        SCOPED_TRACE(invoice ? "invoice" : "credit note");
        const auto dfile = dir.path() / (invoice ? "i_diario.dbf" : "c_diario.dbf");
        const auto mfile = dir.path() / (invoice ? "i_movim.dbf" : "c_movim.dbf");
        table::Table::create(dfile, invoicing::tables::diario());
        table::Table::create(mfile, invoicing::tables::movim());
        table::Table diario = table::Table::open(dfile, invoicing::tables::diario());
        table::Table movim = table::Table::open(mfile, invoicing::tables::movim());
        FactaEntry e = filled("50", "100", invoice ? "F" : "N");
        // Longer than DIANOM takes: the first 20 characters are kept. The detail of 35 is likewise
        // cut to 30 in MOVNOM, although the printed item takes only 20.
        e.name = "UNA RAZON SOCIAL MUY LARGA SA";
        e.detail1 = std::string(35, 'D');
        // The shift began the day before the document: printed on the 27th at 04:40, it belongs to
        // the shift of the 26th. DIAFEC must show the first date and DIAFECTUR the second.
        accounts::Shift shift{"03", "20261226", "07", "N", "04"};
        FactaRecorded r =
            recordFacta(e, PrintOutcome::printed(123, "A002"), shift, {"20261227", "04:40:00"},
                        diario, movim, table::LockWait::tryOnce());
        EXPECT_EQ(r, FactaRecorded::Both);
        ASSERT_EQ(diario.recCount(), 1u);
        ASSERT_EQ(movim.recCount(), 1u);
        // Put before each amount expected below, so a credit note's 171 is looked for as -171.
        const std::string s = invoice ? "" : "-";
        diario.goTo(1);
        const table::Record& h = diario.record();
        EXPECT_EQ(h.getDate("DIAFEC"), "20261227");
        EXPECT_EQ(h.getString("DIAHORA"), "04:40:00");
        EXPECT_EQ(h.getString("DIATIP"), invoice ? "04" : "11");
        EXPECT_EQ(h.getString("DIAPTEM"), "A002");
        EXPECT_EQ(h.getDecimal("DIANRO"), dec("123"));
        EXPECT_EQ(h.getDecimal("DIATEXE"), dec((s + "50").c_str()));
        EXPECT_EQ(h.getDecimal("DIATGRA"), dec((s + "100").c_str()));
        EXPECT_EQ(h.getDecimal("DIATIVA1"), dec((s + "21").c_str()));
        EXPECT_EQ(h.getDecimal("DIACAJ01"), dec((s + "171").c_str()));
        // The whole total goes into DIACAJ01.
        EXPECT_EQ(h.getDecimal("DIACAJ02"), dec("0"));
        EXPECT_EQ(h.getString("DIANOM"), "UNA RAZON SOCIAL MUY");
        EXPECT_EQ(h.getString("DIACUI"), "30-12345678-9");
        EXPECT_EQ(h.getDate("DIAFECTUR"), "20261226");
        EXPECT_EQ(h.getString("DIACAJNRO"), "03");
        EXPECT_EQ(h.getString("DIACAJARO"), "07");
        movim.goTo(1);
        const table::Record& m = movim.record();
        EXPECT_EQ(m.getString("MOVTIP"), invoice ? "04" : "11");
        // The line refers to its own document: type and number of the reference repeat those of
        // the line.
        EXPECT_EQ(m.getString("MOVTIPREF"), invoice ? "04" : "11");
        EXPECT_EQ(m.getString("MOVPTEM"), "A002");
        EXPECT_EQ(m.getDecimal("MOVNRO"), dec("123"));
        EXPECT_EQ(m.getDecimal("MOVNROREF"), dec("123"));
        // The line's amount includes the VAT: 171 in all, of which 21 is repeated in MOVIVA.
        EXPECT_EQ(m.getDecimal("MOVPUN"), dec((s + "171").c_str()));
        EXPECT_EQ(m.getDecimal("MOVIVA"), dec((s + "21").c_str()));
        EXPECT_EQ(m.getString("MOVNOM"), std::string(30, 'D'));
        // Text is read back with its padding, here 9 letters and 15 blanks.
        EXPECT_EQ(m.getString("MOVPRE"), "DICIEMBRE" + std::string(15, ' '));
        EXPECT_EQ(m.getString("MOVCLI"), "0000");
        EXPECT_EQ(m.getString("MOVEST"), "H");
        EXPECT_EQ(m.getString("MOVPART"), "D");
    }
}

// A second handle on the same file holds the lock, and the single try fails at once. The header
// already written is not taken back, so HeaderOnly is the caller's sole sign that the line is
// missing.
TEST(FactaRecord, LineThatCannotBeAppendedAfterItsHeaderIsSaid) {
    korvex::testing::TempDir dir;
    const auto dfile = dir.path() / "diario.dbf";
    const auto mfile = dir.path() / "movim.dbf";
    table::Table::create(dfile, invoicing::tables::diario());
    table::Table::create(mfile, invoicing::tables::movim());
    table::Table diario = table::Table::open(dfile, invoicing::tables::diario());
    table::Table movim = table::Table::open(mfile, invoicing::tables::movim());
    table::Table other = table::Table::open(mfile, invoicing::tables::movim());
    ASSERT_TRUE(other.lockFile());
    FactaRecorded r =
        recordFacta(filled("50", "100"), PrintOutcome::printed(7, "A002"), {},
                    {"20261227", "04:40:00"}, diario, movim, table::LockWait::tryOnce());
    EXPECT_EQ(r, FactaRecorded::HeaderOnly);
    EXPECT_EQ(diario.recCount(), 1u);
    EXPECT_EQ(movim.recCount(), 0u);
}

}  // namespace
}  // namespace korvex::engine::print::testing
