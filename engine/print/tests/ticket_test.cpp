// The Epson ticket (EPU220T) and the TM-U220A invoice (EPU220A).
#include <gtest/gtest.h>

#include "engine/print/tests/print_fixture.h"

namespace korvex::engine::print::testing {
namespace {

// The insurer's share and the line's discount are both set, yet the ticket shows 12.10 in full and
// no discount line. The input also exercises the text rules: the name loses its outer blanks, the
// presentation is cut to 20 characters with its blanks kept, and the tax of 2.10 in 12.10 comes
// out as 0.2100.
TEST(EpsonTicket, InsuredSaleAtFullPriceWithBothDrawers) {
    Doc r;
    SaleLine l = line("X 20 COMP            XX", "  IBUPROFENO 400  ", "12.10", true, 1);
    l.movdto = dec("4.84");
    l.movequ = dec("40");
    SaleLine u = line("X 30", "AMOXICILINA", "5", false, 3);
    r.lines = {l, u};
    LoadedPresale p = walkIn();
    customer(p, "0001", 1);
    insurer(p);
    PrintOutcome o = r.print(epsonTicket(), p);
    const std::vector<std::string> expected{
        "load c:\\korvex\\motorEpson\\epsonlink",
        "FP_OPEN COM1 9600",
        "FP_TRACE 1",
        "FP_SETLOG c:\\korvex\\motorEpson\\DEBUG.LOG",
        "FP_WRITE @SINCRO",
        "FP_WRITE @TIQUEABRE|C",
        "FP_WRITE @TIQUETEXTO|IBUPROFENO 400",
        "FP_WRITE @TIQUEITEM|X 20 COMP           |1.00|12.10|0.2100|M|1|0.00|0.00",
        "FP_WRITE @TIQUETEXTO|AMOXICILINA",
        "FP_WRITE @TIQUEITEM|X 30|3.00|5.00|0.0000|M|1|0.00|0.00",
        "FP_WRITE @TIQUECIERRA|T",
        "FP_READ 3",
        "FP_WRITE @ABRECAJON1",
        "FP_WRITE @ABRECAJON2",
        "FP_TRACE 0",
        "FP_CLOSE 7",
        "release",
    };
    // Comparing the complete call list pins the order too: the number is read right after the
    // close, the drawers open only then, and the library is released after the port is closed.
    EXPECT_EQ(r.printer.calls(), expected);
    EXPECT_EQ(o.state, PrintOutcome::State::Printed);
    // The point is the letter T with puntov "2" padded to three digits, and the reply "00000123"
    // is read as 123.
    EXPECT_EQ(o.point, "T002");
    EXPECT_EQ(o.number, 123);
}

// The three blocks share one line and change it step by step, so their order matters. The percent
// on the line decides whether the header discount is sent, and the amount decides whether the line
// gets its own discount entry.
TEST(EpsonTicket, DiscountLinesAndTheGlobalDiscount) {
    SaleLine l = line("X 10", "DICLOFENAC", "10", false);
    l.movdto = dec("1");
    l.movdrfcia = dec("10");
    {
        Doc r;
        r.lines = {l};
        LoadedPresale p = walkIn();
        p.descuento = dec("5");
        p.recargo = dec("2");
        r.print(epsonTicket(), p);
        EXPECT_TRUE(r.sent("@TIQUEITEM|    10.00%|1|1.00|0.0000|R|1|0.00|0.00"));
        EXPECT_FALSE(r.sent("@TIQUEPAGO|Dto FCIA"));  // the lines carry percents
        EXPECT_TRUE(r.sent("@TIQUEPAGO|Rgo Farmacia|   2.00|R"));
    }
    {
        Doc r;
        // The amount is now zero but the 10 percent remains: no discount entry is printed, and the
        // header's 5.00 is still held back.
        l.movdto = Decimal();
        r.lines = {l};
        LoadedPresale p = walkIn();
        p.descuento = dec("5");
        r.print(epsonTicket(), p);
        EXPECT_FALSE(r.sent("@TIQUEITEM|    10.00%"));  // no discount amount
        EXPECT_FALSE(r.sent("@TIQUEPAGO|Dto FCIA"));
    }
    {
        Doc r;
        // With neither percent nor amount on the line, the header discount is sent at last.
        l.movdrfcia = Decimal();
        r.lines = {l};
        LoadedPresale p = walkIn();
        p.descuento = dec("5");
        r.print(epsonTicket(), p);
        EXPECT_TRUE(r.sent("@TIQUEPAGO|Dto FCIA |   5.00|D"));
    }
}

// A customer with VAT class 1 and a tax number still gets letter B, and the document field reads
// DNI 00000000. The first name field is held to 25 characters before the dash and the customer
// code; the later one is trimmed.
TEST(TmU220A, EveryBuyerAsFinalConsumer) {
    Doc r;
    r.lines = {line("X 10", "DICLOFENAC", "12.10", true)};
    LoadedPresale p = walkIn();
    customer(p, "0001", 1);
    p.ctacte = dec("12.10");
    PrintOutcome o = r.print(tmU220AInvoice(), p);
    EXPECT_EQ(r.commands()[1],
              "@FACTABRE|F|C|B|1|P|17|I|F|FARMACIA DEL CENTRO SA   -0001|-|DNI|00000000|N|"
              "FARMACIA DEL CENTRO SA|"
              "|Sin Obra social|Sin Coberturas|" +
                  F4 + "CTA.CTE|G|");
    // There is no bar between 0.000000 and the 7F byte here, whereas the discount entry in a later
    // test has one. The two literals must not be made alike.
    EXPECT_EQ(r.commands()[2], "@FACTITEM|X 10|1.00|12.10|.2100|M|0001|0.000000" + D + "|" + D +
                                   "|DICLOFENAC|" + D + "|00000000");
    EXPECT_EQ(o.point, "B002");

    // Without a customer, both name fields fall back to CONSUMIDOR FINAL and the field after the
    // second holds a dash instead of being empty.
    Doc w;
    w.lines = r.lines;
    w.print(tmU220AInvoice(), walkIn());
    std::vector<std::string> f = w.fieldsOf("@FACTABRE");
    EXPECT_EQ(f[8], "CONSUMIDOR FINAL");
    EXPECT_EQ(f[13], "CONSUMIDOR FINAL");
    EXPECT_EQ(f[14], "-");
}

// Card wins over cash and cash over account, so a sale paid 5 by card and 5 in cash is labelled
// TARJETAS. With all three at zero the field is sent empty, which keeps the later fields in place.
TEST(TmU220A, PaymentKind) {
    struct Case {
        const char *tarjeta, *contado, *ctacte;
        std::string expected;
    } cases[] = {
        {"5", "5", "0", F4 + "TARJETAS"},
        {"0", "5", "5", F4 + "CONTADO"},
        {"0", "0", "5", F4 + "CTA.CTE"},
        {"0", "0", "0", ""},
    };
    for (const Case& c : cases) {
        Doc r;
        r.lines = {line("X 10", "DICLOFENAC", "10", false)};
        LoadedPresale p = walkIn();
        p.tarjeta = dec(c.tarjeta);
        p.contado = dec(c.contado);
        p.ctacte = dec(c.ctacte);
        r.print(tmU220AInvoice(), p);
        EXPECT_EQ(r.fieldsOf("@FACTABRE")[17], c.expected);
    }
}

// The same 2.00 line discount is sent as 0.00 in the sale without an insurer and as 2.00 under
// insurer WCO.
TEST(TmU220A, DiscountLinesHeaderDiscountAndCoinsurerUnderWco) {
    SaleLine l = line("X 10", "DICLOFENAC", "10", false);
    l.movdto = dec("2");  // movequ 0
    {
        Doc r;
        r.lines = {l};
        LoadedPresale p = walkIn();
        p.descuento = dec("1");
        p.idiatipdto = "G";  // whatever the kind
        r.print(tmU220AInvoice(), p);
        std::vector<std::string> sent = r.commands();
        // Index 3 is the discount entry that directly follows its item at index 2; the subtotal
        // has to come before the header discount.
        EXPECT_EQ(sent[3], "@FACTITEM|" + D + "|1|0.00|.0000|R|0001|0.000000|" + D + "|" + D + "|" +
                               D + "|" + D + "|00000000");
        EXPECT_EQ(sent[4], "@FACTSUBTOTAL|N|SUB TOTAL");
        EXPECT_EQ(sent[5], "@FACTPAGO|Dto Farmacia|   1.00|D");
    }
    {
        Doc r;
        r.lines = {l};
        LoadedPresale p = walkIn();
        insurer(p, "WCO", 1);
        coinsurer(p);
        r.print(tmU220AInvoice(), p);
        EXPECT_TRUE(r.sent("@FACTITEM|" + D + "|1|2.00|.0000|R|"));
        EXPECT_FALSE(r.sent("@FACTPAGO|T.O Social"));
        // The co-insurer's 1.21 appears only in the text, while the amount field stays at 0.00.
        // The insurer's own payment entry is left out, though its document is still printed.
        EXPECT_TRUE(r.sent("@FACTPAGO|Coseguro  :  1.21|    0.00|T"));
        EXPECT_EQ(r.fieldsOf("@FACTABRE")[16], "2-O.S.:COSEGURO MUTUAL- 10.00%");
        EXPECT_TRUE(r.sent("@DNFHOBRASOCIAL|WCO "));
    }
}

TEST(Coinsurer, OneThatIsNotThereHasNoShare) {
    // The loading turns a co-insurer missing from MUTUAL into "999"; its
    // share must not lower the affiliate's payment.
    Doc r;
    r.lines = {line("X 10", "DICLOFENAC", "10", false)};
    LoadedPresale p = walkIn();
    customer(p, "0005", 5);
    insurer(p);
    // Set by hand rather than through coinsurer(), to leave a share of 1.21 beside a code that
    // stands for nobody.
    p.cdmu2 = "999";
    p.wvmtos2 = dec("1.21");
    r.print(tmU220InvoiceB(), p);
    // Taking the share off would give 6.05 (7.26 - 1.21); the full 7.26 shows that it was ignored.
    EXPECT_TRUE(r.sent("@FACTPAGO|T.Afiliado:    7.26|    7.26|T"));
    EXPECT_FALSE(r.sent("@FACTPAGO|T.Coseguro"));
}

}  // namespace
}  // namespace korvex::engine::print::testing
