// The invoices B with a buyer block: TM-2000 (EP2000) and TM-U220 (EPU220,
// every buyer but class 1), with the TM-U220's ticket branch.
#include <gtest/gtest.h>

#include "engine/print/tests/print_fixture.h"

namespace korvex::engine::print::testing {
namespace {

// Checks the invoices B of two Epson models, and the ticket that the TM-U220 prints instead when
// the presale asks for one. customerOf() builds a buyer of a given VAT class, opening() prints a
// single row for it and returns the buyer block, and the tests compare its fields by index. The
// class, the cash amount and the typed or site texts decide that block; insurer and discount data
// decide the rows and payments after it. Tests that need other rows call print() themselves, as
// opening() replaces the Doc's lines.
LoadedPresale customerOf(int vatClass) {
    LoadedPresale p = walkIn();
    customer(p, "0005", vatClass);
    return p;
}

// Fields 1 to 19 of the opening (index 0 to 18).
std::vector<std::string> opening(Doc& r, const Profile& profile, const LoadedPresale& p) {
    r.lines = {line("X 10", "DICLOFENAC", "12.10", true)};
    r.print(profile, p);
    std::vector<std::string> f = r.fieldsOf("@FACTABRE");
    // The opening ends in a bar, so a complete one splits into 20 fields with an empty last one.
    // Another count is handed back untouched: 21 fields, for example, fail the callers' check for
    // 19.
    if (f.size() == 20)
        f.pop_back();  // the final "|"
    return f;
}

// A class 5 buyer with an amount on account keeps code 12, letter N and the CUIT. The next test
// changes just the kind of amount and gets another block.
TEST(Tm2000, AccountCustomerOfClass5) {
    Doc r;
    LoadedPresale p = customerOf(5);
    p.ctacte = dec("12.10");
    std::vector<std::string> f = opening(r, tm2000Invoice(), p);
    const std::vector<std::string> expected{"F",
                                            "C",
                                            "B",
                                            "1",
                                            "P",
                                            "12",
                                            "I",
                                            "N",
                                            "FARMACIA DEL CENTRO SA   -0005",
                                            "AV. SAN MARTIN 1234      ",
                                            "CUIT",
                                            "30123456789",
                                            "N",
                                            F4 + "CTA.CTE",
                                            "HOSPITAL",
                                            "Vendedor: 01 PEREZ JUAN",
                                            "",
                                            "",
                                            "G"};
    EXPECT_EQ(f, expected);
    std::vector<std::string> sent = r.commands();
    EXPECT_EQ(sent[0], "@SINCRO");
    EXPECT_EQ(sent[1], "@PONEENCABEZADO|5|" + std::string(30, ' ') + "|");
    EXPECT_EQ(r.printer.calls()[0], "load c:\\korvex\\include\\epsonlink");
    EXPECT_EQ(r.printer.calls()[3], "FP_SETLOG \\korvex\\include\\DEBUG.LOG");
    // Prices with VAT, no subtotal after the row.
    EXPECT_EQ(sent[3], "@FACTITEM|X 10|1.00|12.10|.2100|M|0001|0.000000" + D + "|" + D +
                           "|DICLOFENAC|" + D + "|00000000");
    // The price stays at 12.10 with its VAT, where invoice A sends 10.00, and the one subtotal is
    // that before the closing.
    EXPECT_EQ(sent[4], "@FACTSUBTOTAL|N|SUB TOTAL");
    EXPECT_EQ(sent[5], "@FACTCIERRA|T|B|FINAL");
}

// A cash amount turns the class 5 buyer into a final consumer: 12, N and CUIT become 17, F and
// DNI, but name and digits stay the customer's. A walk-in gets eleven zeros and a fixed name,
// unless a name and address were typed; those go out with their trailing blanks.
TEST(Tm2000, CashMakesAFinalConsumerAndWalkInHasNoBuyer) {
    Doc r;
    LoadedPresale p = customerOf(5);
    p.contado = dec("12.10");
    std::vector<std::string> f = opening(r, tm2000Invoice(), p);
    ASSERT_EQ(f.size(), 19u);
    EXPECT_EQ(f[5] + f[7] + f[10] + f[11], "17FDNI30123456789");
    EXPECT_EQ(f[8], "FARMACIA DEL CENTRO SA   -0005");
    EXPECT_EQ(f[13], F4 + "CONTADO");

    Doc w;
    LoadedPresale walk = walkIn();
    walk.contado = dec("12.10");
    f = opening(w, tm2000Invoice(), walk);
    ASSERT_EQ(f.size(), 19u);
    EXPECT_EQ(f[8], "CONSUMIDOR FINAL");
    EXPECT_EQ(f[9], D);
    EXPECT_EQ(f[10] + f[11], "DNI00000000000");
    EXPECT_EQ(f[13], F4 + "CONTADO");
    EXPECT_EQ(f[14], D);
    EXPECT_EQ(f[16], D);

    Doc t;
    LoadedPresale typed = walkIn();
    typed.nomb = "LOPEZ ANA           ";
    typed.domi = "CORRIENTES 100      ";
    f = opening(t, tm2000Invoice(), typed);
    EXPECT_EQ(f[8], "LOPEZ ANA           ");
    EXPECT_EQ(f[9], "CORRIENTES 100      ");
}

// Here the coinsurer's share is a real payment and leaves the affiliate's: 4.84 + 1.21 + 6.05 =
// 12.10. Invoice A sends 0.00 for the coinsurer and 7.26 for the affiliate instead.
TEST(Tm2000, InsurerPaymentsWithCoinsurerAndWco) {
    Doc r;
    SaleLine l = line("X 10", "DICLOFENAC", "12.10", true);
    l.movequ = dec("40");
    l.movdto = dec("4.84");
    r.lines = {l};
    LoadedPresale p = customerOf(5);
    insurer(p);
    coinsurer(p);
    r.print(tm2000Invoice(), p);
    EXPECT_EQ(r.fieldsOf("@FACTITEM")[7], "O.S.  40.00%   4.84");  // the covered amount
    std::vector<std::string> sent = r.commands();
    const std::vector<std::string> payments{
        "@FACTPAGO|T.O Social:  4.84|    4.84|T", "@FACTPAGO|T.Coseguro:  1.21|    1.21|T",
        "@FACTPAGO|T.Afiliado:    6.05|    6.05|T", "@FACTCIERRA|T|B|FINAL", "@ABRECAJON1"};
    ASSERT_GE(sent.size(), 7u);
    // The last command, the insurer's document, is left out of the range and checked by its
    // beginning alone.
    EXPECT_EQ(std::vector<std::string>(sent.end() - 6, sent.end() - 1), payments);
    EXPECT_EQ(sent.back().rfind("@DNFHOBRASOCIAL|", 0), 0u);

    Doc w;
    l.movdto = Decimal();
    w.lines = {l};
    // The presale still has its coinsurer, yet WCO sends none of the three share payments. The row
    // gets its discount line even with a zero movdto.
    insurer(p, "WCO", 0);
    w.print(tm2000Invoice(), p);
    sent = w.commands();
    EXPECT_EQ(sent[4], "@FACTITEM|Dto Fcia|1|0.00|.2100|R|0001|0.000000|" + D + "|" + D + "|" + D +
                           "|" + D + "|00000000");
    EXPECT_FALSE(w.sent("@FACTPAGO|T."));
    EXPECT_EQ(w.fieldsOf("@FACTABRE")[18], "G");
}

// An insurer share wider than its place in a text: the text gives up decimals
// (a cut would drop the last digits and show another figure), the amount the
// printer adds up keeps every cent.
TEST(Tm2000, AWideInsurerShareIsRoundedInTheTextsAndWholeInTheAmounts) {
    Doc r;
    SaleLine l = line("X 10", "DICLOFENAC", "308641.95", true);
    l.movequ = dec("40");
    l.movdto = dec("123456.78");
    r.lines = {l};
    LoadedPresale p = customerOf(5);
    insurer(p);
    // The row's legend takes movdto and the payment takes this amount of the presale, so both must
    // be set to the wide figure.
    p.wvmtos = dec("123456.78");
    r.print(tm2000Invoice(), p);
    // The legend leaves 7 places for the amount. 123456.78 needs 9 and 123456.8 needs 8, so it is
    // rounded to 123457.
    EXPECT_EQ(r.fieldsOf("@FACTITEM")[7], "O.S.  40.00% 123457");
    EXPECT_TRUE(r.sent("@FACTPAGO|T.O Social:123457|123456.78|T"));
}

// The rows carry a discount of 3.03 and still follow one another directly; invoice A would send a
// bonus row after each.
TEST(Tm2000, NoBonusLineWithoutInsurer) {
    Doc r;
    SaleLine l = line("X 10", "DICLOFENAC", "12.10", true);
    l.movequ = dec("25");
    l.movdto = dec("3.03");
    r.lines = {l, l};
    r.print(tm2000Invoice(), customerOf(5));
    std::vector<std::string> sent = r.commands();
    EXPECT_EQ(sent[3].rfind("@FACTITEM|X 10|", 0), 0u);
    EXPECT_EQ(sent[4].rfind("@FACTITEM|X 10|", 0), 0u);
    EXPECT_EQ(sent[5], "@FACTSUBTOTAL|N|SUB TOTAL");
}

// The refusal comes before the driver is even loaded, so the call list is empty. The user is told
// once and one row is logged.
TEST(InvoicesB, ClassesWithoutAnOpeningAreRefusedBeforeAnythingIsSent) {
    for (const Profile* profile : {&tm2000Invoice(), &tmU220InvoiceB()}) {
        for (int vatClass : {1, 2, 0}) {
            Doc r;
            r.lines = {line("X 10", "DICLOFENAC", "10", false)};
            PrintOutcome o = r.print(*profile, customerOf(vatClass));
            EXPECT_TRUE(r.printer.calls().empty()) << profile->name << vatClass;
            EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted);
            ASSERT_EQ(r.ui.told.size(), 1u);
            // rfind with position 0 matches at the start alone, so this tests the beginning of the
            // message.
            EXPECT_EQ(
                r.ui.told[0].rfind(
                    "FACTURA NO GENERADA: la categoria de IVA " + std::to_string(vatClass), 0),
                0u)
                << r.ui.told[0];
            EXPECT_EQ(r.log.rows.size(), 1u);
        }
    }
    // The ticket branch carries no buyer block, so no class stops it.
    Doc t;
    t.lines = {line("X 10", "DICLOFENAC", "10", false)};
    LoadedPresale p = customerOf(2);
    p.idiafac = "T";
    EXPECT_EQ(t.print(tmU220TicketB(), p).state, PrintOutcome::State::Printed);
}

// The code in field 6 does not settle the letter: classes 4 and 6 share 17 but get F and M. Class
// 4 also loses its CUIT label and its town.
TEST(InvoicesB, CategoryOpeningsOfTheTmU220) {
    struct Case {
        int vatClass;
        std::string fields;  // 6, 8, 11 and 14
    } cases[] = {
        {5, "12|N|CUIT|ROSARIO"},
        {4, "17|F|DNI|-"},
        {6, "17|M|CUIT|ROSARIO"},
        {3, "12|E|CUIT|ROSARIO"},
    };
    for (const Case& c : cases) {
        Doc r;
        std::vector<std::string> f = opening(r, tmU220InvoiceB(), customerOf(c.vatClass));
        ASSERT_EQ(f.size(), 19u) << c.vatClass;
        EXPECT_EQ(f[5] + "|" + f[7] + "|" + f[10] + "|" + f[13], c.fields) << c.vatClass;
        EXPECT_EQ(f[16], "Sin Obra Social");
        EXPECT_EQ(f[17], "Sin Co-Seguro");
    }
    // Class 6 paying cash: the final consumer's opening with the customer's digits.
    Doc r;
    // Cash moves class 6 from M to F and from CUIT to DNI and replaces the town with a dash, while
    // the address stays.
    LoadedPresale p = customerOf(6);
    p.contado = dec("1");
    std::vector<std::string> f = opening(r, tmU220InvoiceB(), p);
    EXPECT_EQ(f[5] + f[7] + f[10] + f[11] + f[13], "17FDNI30123456789-");
    EXPECT_EQ(f[9], "AV. SAN MARTIN 1234      ");
    // A customer without a tax number.
    Doc n;
    // The presale keeps its cash amount, so this is still the final consumer's block. The digits
    // are left empty, not filled with zeros as for a walk-in.
    p.wclicuit = "";
    EXPECT_EQ(opening(n, tmU220InvoiceB(), p)[11], "");
}

TEST(InvoicesB, WalkInOnTheTmU220TakesTheSiteLinesThroughTheEvaluator) {
    Doc r;
    r.site = [](int n) -> std::optional<std::string> {
        const char* expr = n == 2   ? "'  Av. Pellegrini 200 '"
                           : n == 5 ? "\"Rosario\" + ' (SF)'"
                                    : "";
        std::string error;
        return evaluateLine(
            expr, [](std::string_view) { return std::nullopt; }, &error);
    };
    std::vector<std::string> f = opening(r, tmU220InvoiceB(), walkIn());
    ASSERT_EQ(f.size(), 19u);
    EXPECT_EQ(f[8], "Consumidor Final");
    EXPECT_EQ(f[9], "Av. Pellegrini 200");
    EXPECT_EQ(f[11], "00000000000");
    EXPECT_EQ(f[13], "-");
    EXPECT_EQ(f[14], "Rosario (SF)");
    EXPECT_EQ(r.printer.calls()[3], "FP_SETLOG c:\\korvex\\motorEpson\\DEBUG.LOG");
    EXPECT_EQ(r.commands()[1].rfind("@FACTABRE|", 0), 0u);  // no header line on this model

    // A refused expression leaves its line empty; a typed buyer whose name
    // begins with a blank is no typed buyer.
    Doc b;
    b.site = [](int) { return std::optional<std::string>(); };
    LoadedPresale p = walkIn();
    p.nomb = " LOPEZ";
    f = opening(b, tmU220InvoiceB(), p);
    EXPECT_EQ(f[8], "Consumidor Final");
    EXPECT_EQ(f[9], "");
}

TEST(InvoicesB, DiscountKindsOfTheTmU220) {
    SaleLine l = line("X 10", "DICLOFENAC", "10", false);
    l.movdto = dec("1.50");
    struct Case {
        const char* kind;
        bool itemDiscount;
        bool globalDiscount;
    } cases[] = {{"I", true, false}, {"G", false, true}, {"X", false, false}};
    for (const Case& c : cases) {
        Doc r;
        r.lines = {l};
        LoadedPresale p = customerOf(5);
        p.idiatipdto = c.kind;
        r.print(tmU220InvoiceB(), p);
        EXPECT_EQ(r.sent("@FACTITEM|Dto Fcia|1|1.50|.0000|R|0001|0.000000|"), c.itemDiscount)
            << c.kind;
        EXPECT_EQ(r.sent("@FACTPAGO|Dto Farmacia|   0.00|D"), c.globalDiscount) << c.kind;
    }
}

TEST(InvoicesB, TicketBranchOfTheTmU220) {
    Doc r;
    // Two units at 12.10 make 24.20, yet the payments below add up to 12.10: they come from the
    // presale's insurer data, not from the rows. The quantity goes out with three decimals, where
    // the invoices use two.
    SaleLine l = line("X 10", "DICLOFENAC", "12.10", true, 2);
    r.lines = {l};
    LoadedPresale p = walkIn();
    p.idiafac = "T";
    insurer(p);
    PrintOutcome o = r.print(tmU220TicketB(), p);
    const std::vector<std::string> expected{
        "@SINCRO",
        "@TIQUEABRE|C",
        "@TIQUEITEM|X 10|2.000|12.10|.2100|M|1|00000000|0",
        "@TIQUESUBTOTAL|P|SUBTOTAL",
        "@TIQUEPAGO|T.O Social:  4.84|    4.84|T",
        "@TIQUEPAGO|T.Afiliado:    7.26|    7.26|T",
        "@TIQUECIERRA|T",
        "@ABRECAJON1",
    };
    std::vector<std::string> sent = r.commands();
    // The one command beyond the list is the insurer's document, which follows the ticket too.
    ASSERT_EQ(sent.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.end() - 1), expected);
    EXPECT_EQ(sent.back().rfind("@DNFHOBRASOCIAL|", 0), 0u);
    EXPECT_EQ(o.point, "B002");

    Doc g;
    g.lines = {l};
    p = walkIn();
    p.idiafac = "T";
    p.idiatipdto = "G";
    p.descuento = dec("3");
    p.recargo = dec("1");
    l.movdto = dec("1");
    g.print(tmU220TicketB(), p);
    // Ticket amounts are filled to 8 places, against 7 in the same lines of an invoice.
    EXPECT_TRUE(g.sent("@TIQUEPAGO|Dto Farmacia|    3.00|D"));
    EXPECT_TRUE(g.sent("@TIQUEPAGO|Rgo Farmacia|    1.00|R"));

    Doc i;
    l.movdto = dec("1");
    i.lines = {l};
    p.idiatipdto = "I";
    i.print(tmU220TicketB(), p);
    // The discount line has quantity 1 and the full movdto of 1.00, not multiplied by the row's
    // two units, and it repeats the row's VAT rate.
    EXPECT_TRUE(i.sent("@TIQUEITEM|Dto Fcia|1|1.00|.2100|R|1|00000000|0"));
}

}  // namespace
}  // namespace korvex::engine::print::testing
