// Invoice A on the TM-U220 (EPU220, a customer of VAT class 1).
#include <gtest/gtest.h>

#include "engine/print/tests/print_fixture.h"

namespace korvex::engine::print::testing {
namespace {

// Checks, command by command, what the invoiceA() profile sends to the Epson driver for a customer
// of VAT class 1. registered() supplies the base presale, a walk-in turned into customer 0001, and
// the tests add an insurer, a card, discounts or odd text to it. A Doc holds the rows and records
// the run, so its printer calls, messages and log rows are read after print(). commands() gives
// the texts written to the printer in order, while fieldsOf() splits one command at its bars,
// counting from 0 and leaving out its name.
LoadedPresale registered() {
    LoadedPresale p = walkIn();
    customer(p, "0001", 1);
    return p;
}

TEST(InvoiceA, TwoUntaxedRowsWithoutInsurer) {
    Doc r;
    // The second code has blanks on both sides and must come out trimmed; its quantity 2 and price
    // 5 must come out as 2.00 and 5.00.
    r.lines = {line("X 20 COMP", "IBUPROFENO 400", "12.10", false),
               line("  X 30 COMP  ", "AMOXICILINA 500", "5", false, 2)};
    LoadedPresale p = registered();
    PrintOutcome o = r.print(invoiceA(), p);

    // No bar stands between 0.000000 and D in a sale row, so the two share field 6, the insurer
    // legend is field 7 and the description field 8. The bonus rows further down do have a bar
    // there.
    const std::string item1 = "@FACTITEM|X 20 COMP|1.00|12.10|.0000|M|0001|0.000000" + D + "|" + D +
                              "|IBUPROFENO 400|" + D + "|00000000";
    const std::string item2 = "@FACTITEM|X 30 COMP|2.00|5.00|.0000|M|0001|0.000000" + D + "|" + D +
                              "|AMOXICILINA 500|" + D + "|00000000";
    // The whole list is compared, so an extra, missing or moved call fails. Each row is followed
    // by a subtotal and one more precedes the closing: three for two rows. FP_READ comes between
    // the closing and the drawer.
    const std::vector<std::string> expected{
        "load c:\\korvex\\motorEpson\\epsonlink",
        "FP_OPEN COM1 9600",
        "FP_TRACE 1",
        "FP_SETLOG c:\\korvex\\include\\DEBUG.LOG",
        "FP_WRITE @SINCRO",
        "FP_WRITE @PONEENCABEZADO|5|" + std::string(30, ' ') + "|",
        "FP_WRITE @FACTABRE|T|C|A|1|P|17|I|I|FARMACIA DEL CENTRO SA   -0001|Ven.:01-PEREZ JUAN|"
        "CUIT|30123456789|N|AV. SAN MARTIN 1234|HOSPITAL|------------------------|"
        "-------------------------|VTA. CONTADO|C|",
        "FP_WRITE " + item1,
        "FP_WRITE @FACTSUBTOTAL|N|SUB TOTAL",
        "FP_WRITE " + item2,
        "FP_WRITE @FACTSUBTOTAL|N|SUB TOTAL",
        "FP_WRITE @FACTSUBTOTAL|N|SUB TOTAL",
        "FP_WRITE @FACTCIERRA|T|A|FINAL",
        "FP_READ 3",
        "FP_WRITE @ABRECAJON1",
        "FP_TRACE 0",
        "FP_CLOSE 7",
        "release",
    };
    EXPECT_EQ(r.printer.calls(), expected);
    EXPECT_EQ(o.state, PrintOutcome::State::Printed);
    EXPECT_EQ(o.point, "A002");
    EXPECT_EQ(o.number, 123);
    EXPECT_TRUE(r.ui.told.empty());
    EXPECT_TRUE(r.log.rows.empty());
}

// The price carries 21 % VAT and goes out net, 12.10 / 1.21 = 10.00, with the rate in its own
// field. The payments keep the VAT: 4.84 from the insurer (40 % of 12.10) plus 7.26 from the
// affiliate make 12.10.
TEST(InvoiceA, TaxedRowGoesWithoutVatAndInsurerSaleGetsItsPaymentsAndDocument) {
    Doc r;
    SaleLine l = line("X 10", "DICLOFENAC", "12.10", true);
    l.movequ = dec("40");
    l.movdto = dec("4.84");
    r.lines = {l};
    LoadedPresale p = registered();
    insurer(p);
    coinsurer(p);
    PrintOutcome o = r.print(invoiceA(), p);

    std::vector<std::string> open = r.fieldsOf("@FACTABRE");
    ASSERT_EQ(open.size(), 20u);
    EXPECT_EQ(open[15], "1-O.S.:OBRA SOCIAL DE - 40.00%");
    EXPECT_EQ(open[16], "2-O.S.:COSEGURO MUTUAL- 10.00%");
    EXPECT_EQ(open[17], "VTA.OBRA SOCIAL");
    EXPECT_EQ(open[18], "G");
    // The coinsurer's 1.21 shows in the text alone and its amount is 0.00: the affiliate's 7.26
    // still includes it, and a real amount would bring the payments to 13.31. The insurer's
    // document goes last, after the closing and the drawer.
    const std::vector<std::string> tail{
        "@FACTITEM|X 10|1.00|10.00|.2100|M|0001|0.000000" + D + "|O.S.  40.00%   4.84|DICLOFENAC|" +
            D + "|00000000",
        "@FACTSUBTOTAL|N|SUB TOTAL",
        "@FACTSUBTOTAL|N|SUB TOTAL",
        "@FACTPAGO|T.O Social:  4.84|    4.84|T",
        "@FACTPAGO|T.Afiliado:    7.26|    7.26|T",
        "@FACTPAGO|Coseguro  :  1.21|    0.00|T",
        "@FACTCIERRA|T|A|FINAL",
        "@ABRECAJON1",
        "@DNFHOBRASOCIAL|123 OBRA SOCIAL DE |PLAN GENERAL      40|456 COSEGURO MUTUAL|"
        "COMPLEMENTARIO    10|A-778899|GOMEZ MARIA|" +
            D + "|" + D + "|" + D + "|" + D + "|     123|Nro.Aut:5544|" + D + "|P|N|P|N|P",
    };
    std::vector<std::string> sent = r.commands();
    // Stepping back from end() past begin() is undefined, so the size is settled first.
    ASSERT_GE(sent.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(sent.end() - tail.size(), sent.end()), tail);
    EXPECT_EQ(o.state, PrintOutcome::State::Printed);
}

// From the second case on, each one keeps the values of the case before and adds one more, so the
// table fixes the precedence: insurer over card, card over cash, cash over account. With both
// amounts at zero, wclieme decides.
TEST(InvoiceA, SaleConditionByAccountCashCardAndInsurer) {
    struct Case {
        const char* what;
        const char* wclieme;
        const char* ctacte;
        const char* contado;
        const char* card;
        bool insured;
        std::string expected;
    } cases[] = {
        {"cash customer", "N", "0", "0", "  ", false, "VTA. CONTADO"},
        {"account customer", "S", "0", "0", "  ", false, "VTA.CTA.CTE."},
        {"on account", "S", "20", "0", "  ", false, F4 + "CTA.CTE"},
        {"account and cash", "S", "20", "5", "  ", false, F4 + "CONTADO"},
        {"card", "S", "20", "5", "01", false, "VTA.TARJETAS"},
        {"insurer", "S", "20", "5", "01", true, "VTA.OBRA SOCIAL"},
    };
    for (const Case& c : cases) {
        Doc r;
        r.lines = {line("X 10", "DICLOFENAC", "10", false)};
        LoadedPresale p = registered();
        p.wclieme = c.wclieme;
        p.ctacte = dec(c.ctacte);
        p.contado = dec(c.contado);
        p.wcodtar = c.card;
        if (c.insured)
            insurer(p, "123", 0);
        r.print(invoiceA(), p);
        std::vector<std::string> open = r.fieldsOf("@FACTABRE");
        ASSERT_EQ(open.size(), 20u) << c.what;
        EXPECT_EQ(open[17], c.expected) << c.what;
        EXPECT_EQ(open[18], "C") << c.what;  // no insurer documents asked for
    }
}

// Without an insurer the bonus is worked out from movequ on the net price, and a row without
// discount gets none. For WCO it is movdto as it stands, 3.03, and the undiscounted row gets a
// bonus row of 0.00 as well.
TEST(InvoiceA, BonusLinesWithoutInsurerAndForWco) {
    SaleLine discounted = line("X 10", "DICLOFENAC", "12.10", true);
    discounted.movequ = dec("25");
    discounted.movdto = dec("3.03");
    SaleLine plain = line("X 20", "PARACETAMOL", "5", false);
    {
        Doc r;
        r.lines = {discounted, plain};
        r.print(invoiceA(), registered());
        std::vector<std::string> sent = r.commands();
        // 10.00 net * 25 % = 2.500, three decimals; the undiscounted row has none.
        const std::string bonus = "@FACTITEM|" + D + "|1|2.500|.2100|R|0001|0.000000|" + D + "|" +
                                  D + "|" + D + "|" + D + "|00000000";
        ASSERT_GE(sent.size(), 7u);
        // Commands 0 to 2 are the synchronisation, the header and the opening, so the first row is
        // command 3.
        EXPECT_EQ(sent[3].rfind("@FACTITEM|X 10|", 0), 0u);
        EXPECT_EQ(sent[4], bonus);
        EXPECT_EQ(sent[5], "@FACTSUBTOTAL|N|SUB TOTAL");
        EXPECT_EQ(sent[6].rfind("@FACTITEM|X 20|", 0), 0u);
        EXPECT_EQ(sent[7], "@FACTSUBTOTAL|N|SUB TOTAL");
    }
    {
        Doc r;
        r.lines = {discounted, plain};
        LoadedPresale p = registered();
        insurer(p, "WCO", 1);
        r.print(invoiceA(), p);
        std::vector<std::string> sent = r.commands();
        auto bonus = [&](const char* amount, const char* rate) {
            return "@FACTITEM|" + D + "|1|" + amount + "|" + rate + "|R|0001|0.000000|" + D + "|" +
                   D + "|" + D + "|" + D + "|00000000";
        };
        EXPECT_EQ(sent[4], bonus("3.03", ".2100"));
        EXPECT_EQ(sent[7], bonus("0.00", ".0000"));
        EXPECT_EQ(Doc::split(sent[3])[7], D);  // no legend for WCO
        EXPECT_EQ(r.fieldsOf("@FACTABRE")[17], "VTA.OBRA SOCIAL");
        EXPECT_FALSE(r.sent("@FACTPAGO|T.O Social"));
        EXPECT_FALSE(r.sent("@FACTPAGO|T.Afiliado"));
        EXPECT_TRUE(r.sent("@DNFHOBRASOCIAL|WCO "));
    }
}

// The blank legend and the missing affiliate payment are separate effects: forma1 clears the
// first, a zero wvmafi drops the second. The insurer's payment goes out all the same.
TEST(InvoiceA, LegendForOtherFormAndAffiliateWithoutShare) {
    Doc r;
    r.lines = {line("X 10", "DICLOFENAC", "10", false)};
    LoadedPresale p = registered();
    insurer(p, "123", 0);
    p.forma1 = "X";
    p.wvmafi = Decimal();
    r.print(invoiceA(), p);
    EXPECT_EQ(r.fieldsOf("@FACTITEM")[7], std::string(20, ' '));
    EXPECT_TRUE(r.sent("@FACTPAGO|T.O Social:"));
    EXPECT_FALSE(r.sent("@FACTPAGO|T.Afiliado:"));
    EXPECT_FALSE(r.sent("@DNFHOBRASOCIAL"));  // the plan asks for no document
}

// Both adjustments go between the last subtotal and the closing, told apart by the final letter, D
// or R.
TEST(InvoiceA, PharmacyDiscountAndSurcharge) {
    Doc r;
    r.lines = {line("X 10", "DICLOFENAC", "10", false)};
    LoadedPresale p = registered();
    p.descuento = dec("5");
    p.recargo = dec("1");
    r.print(invoiceA(), p);
    std::vector<std::string> sent = r.commands();
    ASSERT_GE(sent.size(), 8u);
    EXPECT_EQ(sent[5], "@FACTSUBTOTAL|N|SUB TOTAL");
    EXPECT_EQ(sent[6], "@FACTPAGO|Dto Farmacia|   5.00|D");
    EXPECT_EQ(sent[7], "@FACTPAGO|Rgo Farmacia|   1.00|R");
    EXPECT_EQ(sent[8], "@FACTCIERRA|T|A|FINAL");
}

// The bar separates fields, so one left inside a name would shift all the fields after it. The
// counts of 20 and 11 show that none was added.
TEST(InvoiceA, BarsFromTheTablesBecomeBlanks) {
    Doc r;
    r.lines = {line("X|10", "DICLO|FENAC", "10", false)};
    LoadedPresale p = registered();
    p.wclinom = "PEREZ | HIJOS";
    r.print(invoiceA(), p);
    std::vector<std::string> open = r.fieldsOf("@FACTABRE");
    ASSERT_EQ(open.size(), 20u);
    // The name is filled to 25 places before the customer code: 13 characters and 12 blanks here.
    EXPECT_EQ(open[8], "PEREZ   HIJOS            -0001");
    std::vector<std::string> item = r.fieldsOf("@FACTITEM");
    ASSERT_EQ(item.size(), 11u);
    EXPECT_EQ(item[0], "X 10");
    EXPECT_EQ(item[8], "DICLO FENAC");
}

}  // namespace
}  // namespace korvex::engine::print::testing
