// The Hasar 615 and 715 procedures over the recording printer: the command
// texts of tickets and invoices A and B, the buyer's data of each class,
// the trailer lines and their clearing, the pharmacy copies; then what a
// refusal leaves: only the cancel, no copies, nothing re-keyed.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>

#include "engine/print/tests/print_fixture.h"

namespace korvex::engine::print::testing {
namespace {

// Gives the call as printer.calls() records it, with "FP_WRITE " in front. Lists compared with
// r.commands() are written without that prefix, so this helper does not fit them.
std::string ht(int line, const std::string& text) {
    return "FP_WRITE @SetHeaderTrailer|" + std::to_string(line) + "|" + text + "|";
}

// Both ends are included: cleared(3, 5) gives three calls and cleared(11, 20) ten. D is the text
// that clears a line, which is not the same as sending blanks.
std::vector<std::string> cleared(int from, int to) {
    std::vector<std::string> v;
    for (int n = from; n <= to; ++n)
        v.push_back(ht(n, D));
    return v;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The commands between two others (both left out); empty when either is
// missing.
std::vector<std::string> between(const std::vector<std::string>& commands,
                                 const std::string& fromPrefix, const std::string& toPrefix) {
    auto from = std::find_if(commands.begin(), commands.end(),
                             [&](const std::string& c) { return c.rfind(fromPrefix, 0) == 0; });
    if (from == commands.end())
        return {};
    // The search starts behind the first match, so an earlier command with the closing prefix is
    // not taken for the end.
    auto to = std::find_if(from + 1, commands.end(),
                           [&](const std::string& c) { return c.rfind(toPrefix, 0) == 0; });
    if (to == commands.end())
        return {};
    // The braces hold two iterators, which cannot become strings, so this builds the vector from
    // the range and not from a two-element list.
    return {from + 1, to};
}

// Whole messages are compared, so a change in wording or blanks makes this false.
bool told(const Doc& r, const std::string& text) {
    return std::find(r.ui.told.begin(), r.ui.told.end(), text) != r.ui.told.end();
}

// The two models share their command names, so a row needs no command columns as the Epson table
// does; what differs is written out in the cases.
struct Model {
    const char* name;
    const Profile& profile;
};
const Model kModels[] = {{"615", hasar615()}, {"715", hasar715()}};

// A sale of a customer of this class, without insurer.
LoadedPresale ofClass(const char* vatClass) {
    LoadedPresale p = walkIn();
    customer(p, "0001", 1);
    // Set after customer() so that this class stands whatever the helper filled in. It is the
    // value the Hasar opening goes by.
    p.idiativa = vatClass;
    p.idianom = "GOMEZ MARIA         ";
    p.idiacui = "20111111112  ";
    return p;
}

// Follows one complete conversation call by call. The comparison covers the whole recording, so an
// added, lost or moved call fails it.
TEST(Hasar615, InsuredInvoiceAOfACustomer) {
    Doc r;
    SaleLine a = line("COMP X 16 BLISTER XX", "AMOXICILINA", "10", false, 3);
    // The insurer's share of this row is 40 percent of 3 x 10.00, that is 12.00.
    a.movequ = dec("40");
    // 15 percent of the row's 30.00 is the 4.50 recorded below. It goes out as a discount line of
    // its own and leaves the insurer's 12.00 unchanged.
    a.movdrfcia = dec("15");
    a.movdto = dec("4.50");
    SaleLine b = line("EFERV X 10", "VITAMINA C", "5.55", true, 1);
    // 40 percent of 5.55 is 2.22, which together with the 12.00 of the first row makes the 14.22
    // of the trailer.
    b.movequ = dec("40");
    r.lines = {a, b};
    LoadedPresale p = ofClass("1");
    p.idianom = "FARMACIA DEL CENTRO ";
    p.idiacui = "30123456789  ";
    insurer(p, "123", 1);
    // One of the forms for which the coverage text is printed above each item.
    p.forma1 = "D";
    // Added to the plan's one copy this makes the 3 sent after the close.
    p.wclicopi = 2;

    PrintOutcome o = r.print(hasar615(), p);

    // The opening cancel is spelled "@Cancel", the one after a refusal "@cancel". Tests tell the
    // two apart by that first letter.
    std::vector<std::string> expected{
        "load c:\\korvex\\motorEpson\\hasarlink7",     "FP_OPEN COM1 9600", "FP_TRACE 1",
        "FP_SETLOG c:\\korvex\\motorEpson\\DEBUG.LOG", "FP_WRITE @Cancel",
    };
    append(expected, cleared(3, 5));
    append(expected, {"FP_WRITE @setCustomerData|FARMACIA DEL CENTRO|30123456789  |I|C|",
                      "FP_WRITE @OpenFiscalReceipt|A|T|"});
    append(expected, cleared(11, 20));
    // The 615 cuts the description to 15 characters, so "COMP X 16 BLISTER XX" ends at "BLIST".
    // The last argument of line() shows up as the quantity, and the flag before it as the VAT
    // rate, 0.00 or 21.00. In the trailer the customer's share is the rest: 30.00 + 5.55 - 14.22 =
    // 21.33.
    append(expected, {
                         "FP_WRITE @PrintFiscalText|10.00  O.S. 40.00%     12.00|1|",
                         "FP_WRITE @PrintFiscalText|AMOXICILINA              |0|",
                         "FP_WRITE @PrintLineItem|COMP X 16 BLIST|3.00|10.00|0.00|M|0.0|1|T|",
                         "FP_WRITE @LastItemDiscount|Descuento Item |4.50|m|2|T|",
                         "FP_WRITE @PrintFiscalText|5.55  O.S. 40.00%      2.22|1|",
                         "FP_WRITE @PrintFiscalText|VITAMINA C               |0|",
                         "FP_WRITE @PrintLineItem|EFERV X 10|1.00|5.55|21.00|M|0.0|1|T|",
                         "FP_WRITE @SubTotal|P|A|1|",
                         // Line 12 (no co-insurer) stays cleared.
                         ht(11, "1-O.S.:OBRA SOCIAL DE - 40.00"),
                         ht(13, "T.O/Social : 40.00% :    14.22"),
                         ht(14, "T.Afiliado :    21.33"),
                         ht(15, "Vendedor:01 PEREZ JUAN     "),
                     });
    // The 615 prints no signature lines for an account customer and clears these five again
    // instead.
    append(expected, cleared(16, 20));
    // The number is read before the copies are asked for, since the copies command has an answer
    // of its own. On the Hasar the port closes before the trace is switched off, the reverse of
    // the Epson order.
    append(expected, {"FP_WRITE @CloseFiscalReceipt", "FP_READ 3", "FP_WRITE @DNFHFarmacias|3|",
                      "FP_CLOSE", "FP_TRACE 0", "release"});
    EXPECT_EQ(r.printer.calls(), expected);
    EXPECT_EQ(o.state, PrintOutcome::State::Printed);
    EXPECT_EQ(o.point, "A002");  // numbered apart from the invoices B
    EXPECT_EQ(o.number, 123);
    EXPECT_TRUE(r.ui.told.empty());
    EXPECT_TRUE(r.log.rows.empty());
}

// Class "6" becomes the letter M and an invoice B. What the 715 adds to the 615 is the buyer's
// locality, the longer description and the account's signature lines.
TEST(Hasar715, InvoiceBOfAnAccountCustomerWithItsSignatureLines) {
    Doc r;
    SaleLine a = line("SOLUCION ORAL 120 ML", "JARABE PARA LA TOS", "10", true, 3);
    a.movdrfcia = dec("15");
    a.movdto = dec("4.50");
    r.lines = {a};
    LoadedPresale p = ofClass("6");
    // The account's code, which opens the "Cta.Cte." line together with wclinom. That line takes
    // the account's name, while the buyer's data takes idianom.
    p.cdcl = "0012";
    p.wclinom = "DISTRIBUIDORA FARMACEUTICA DEL LITORAL";
    p.wclidom = "OTRA CALLE 99";  // never sent: the site's locality stands for it
    p.idianom = "SOSA LAURA          ";
    p.idiacui = "27266666666  ";
    // Padded to three digits behind the letter, so that "3" yields the point "B003".
    r.puntov = "3";
    // Built by hand and not through r.print(), because the test needs its own port and locality.
    // The blanks around " FUNES " must be gone in the buyer's data.
    Sale s{p, r.lines, "COM2", r.puntov, {}, " FUNES "};
    // The leading zeros of the reply are dropped, leaving 456 as the outcome's number.
    r.printer.reply("@CloseFiscalReceipt", {"00000456"});

    PrintOutcome o = runDocument(hasar715(), s, r.printer.loader(), r.ui, r.log);

    std::vector<std::string> expected{
        "load c:\\korvex\\motorEpson\\hasarlink7",     "FP_OPEN COM2 9600", "FP_TRACE 1",
        "FP_SETLOG c:\\korvex\\motorEpson\\DEBUG.LOG", "FP_WRITE @Cancel",
    };
    append(expected, cleared(3, 5));
    append(expected, {"FP_WRITE @setCustomerData|SOSA LAURA|27266666666  |M|C|FUNES",
                      "FP_WRITE @OpenFiscalReceipt|B|T|"});
    append(expected, cleared(11, 20));
    append(expected, {
                         "FP_WRITE @PrintFiscalText|JARABE PARA LA TOS       |0|",
                         "FP_WRITE @PrintLineItem|SOLUCION ORAL 120 ML|3.00|10.00|21.00|M|0.0|1|T|",
                         // One unit's discount, not the line's 4.50.
                         // The line's discount, all units of it.
                         "FP_WRITE @LastItemDiscount|Descuento Item |4.50|m|2|T|",
                         "FP_WRITE @SubTotal|P|A|1|",
                         ht(11, std::string(39, ' ')),
                         ht(12, std::string(39, ' ')),
                         ht(13, std::string(39, ' ')),
                         ht(14, std::string(39, ' ')),
                         ht(15, "Vendedor:01 PEREZ JUAN     "),
                         ht(16, "Cta.Cte. :0012-DISTRIBUIDORA FARMACEUTI"),
                         ht(17, "FIRMA..................."),
                         ht(18, "ACLARACION.............."),
                         ht(19, "DOCUMENTO..............."),
                         ht(20, "DOMICILIO..............."),
                         "FP_WRITE @CloseFiscalReceipt",
                         "FP_READ 3",
                         "FP_WRITE @DNFHFarmacias|0|",
                         "FP_CLOSE",
                         "FP_TRACE 0",
                         "release",
                     });
    EXPECT_EQ(r.printer.calls(), expected);
    EXPECT_EQ(o.state, PrintOutcome::State::Printed);
    EXPECT_EQ(o.point, "B003");
    EXPECT_EQ(o.number, 456);
}

// Pins which letter each class opens with and what is sent about the buyer, the parts that differ
// between the two models included.
TEST(Hasar, BuyerDataAndOpeningOfEachClass) {
    // Longer than either limit and with blanks at both ends, so that trimming and cutting both
    // show.
    const std::string loc = "  VILLA GOBERNADOR GALVEZ SANTA FE ARGENTINA ";
    struct Case {
        const Profile& profile;
        const char* vatClass;
        const char* idiafac;
        const char* customerData;  // "" none
        const char* opening;
    };
    // Classes 1, 2, 3 and 6 become I, A, E and M. Class 4 and tickets send no buyer's data. The
    // 615 leaves the locality out; the 715 cuts it to 40 characters for an invoice A and to 25 for
    // an invoice B. The closing bar after the C is there on the 615's invoice A and missing on its
    // invoices B.
    const Case cases[] = {
        {hasar615(), "1", " ", "@setCustomerData|GOMEZ   MARIA|20111111112  |I|C|", "A"},
        {hasar615(), "2", " ", "@setCustomerData|GOMEZ   MARIA|20111111112  |A|C", "B"},
        {hasar615(), "3", " ", "@setCustomerData|GOMEZ   MARIA|20111111112  |E|C", "B"},
        {hasar615(), "4", " ", "", "B"},
        {hasar615(), "6", " ", "@setCustomerData|GOMEZ   MARIA|20111111112  |M|C", "B"},
        {hasar615(), "1", "T", "", "T"},
        {hasar715(), "1", " ",
         "@setCustomerData|GOMEZ   MARIA|20111111112  |I|C|VILLA GOBERNADOR GALVEZ SANTA FE "
         "ARGENTI",
         "A"},
        {hasar715(), "2", " ",
         "@setCustomerData|GOMEZ   MARIA|20111111112  |A|C|VILLA GOBERNADOR GALVEZ S", "B"},
        {hasar715(), "3", " ",
         "@setCustomerData|GOMEZ   MARIA|20111111112  |E|C|VILLA GOBERNADOR GALVEZ S", "B"},
        {hasar715(), "4", " ", "", "B"},
        {hasar715(), "6", " ",
         "@setCustomerData|GOMEZ   MARIA|20111111112  |M|C|VILLA GOBERNADOR GALVEZ S", "B"},
        {hasar715(), "6", "T", "", "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile.name) + " class " + c.vatClass + " idiafac " +
                     c.idiafac);
        Doc r;
        r.lines = {line("X 10", "DICLOFENAC", "10", false)};
        LoadedPresale p = ofClass(c.vatClass);
        // The bar separates the fields of a command, so one inside a name would shift those behind
        // it. It becomes a blank, which with its two neighbours gives the three blanks of "GOMEZ
        // MARIA", and the outer blanks are trimmed.
        p.idianom = "  GOMEZ | MARIA     ";  // a "|" typed at the counter
        p.idiafac = c.idiafac;
        // Made by hand to pass the long locality; the point of sale "2" gives the "A002" and
        // "B002" checked below.
        Sale s{p, r.lines, "COM1", "2", {}, loc};
        r.printer.reply("@CloseFiscalReceipt", {"00000009"});
        PrintOutcome o = runDocument(c.profile, s, r.printer.loader(), r.ui, r.log);
        std::vector<std::string> opening;
        // An empty text in the table means that no buyer's data may be sent, so the opening must
        // then stand alone.
        if (*c.customerData)
            opening.push_back(c.customerData);
        opening.push_back(std::string("@OpenFiscalReceipt|") + c.opening + "|T|");
        // The last header line cleared before the opening and the first trailer line cleared after
        // it enclose exactly these commands, so anything extra sent between them fails too.
        EXPECT_EQ(between(r.commands(), "@SetHeaderTrailer|5|", "@SetHeaderTrailer|11|"), opening);
        EXPECT_EQ(o.state, PrintOutcome::State::Printed);
        // The printer numbers each letter apart: an invoice A keeps its own point.
        EXPECT_EQ(o.point, std::string(c.opening) == "A" ? "A002" : "B002");
    }
}

// An invoice needs a letter, and these classes give none. Finding that out first means there is no
// open document to cancel.
TEST(Hasar, ClassWithoutADocumentIsRefusedBeforeAnythingIsSent) {
    for (const Model& m : kModels) {
        for (const char* vatClass : {"5", " ", ""}) {
            SCOPED_TRACE(std::string(m.name) + " class '" + vatClass + "'");
            Doc r;
            r.lines = {line("X 10", "DICLOFENAC", "10", false)};
            PrintOutcome o = r.print(m.profile, ofClass(vatClass));
            // Not even the library is loaded or the port opened, since the recording would show
            // both.
            EXPECT_TRUE(r.printer.calls().empty());
            EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted);
            ASSERT_EQ(r.ui.told.size(), 1u);
            // The message quotes the class as it came, so a blank or an empty one can be told
            // apart on screen.
            EXPECT_EQ(r.ui.told[0], "FACTURA NO GENERADA: la categoria de IVA \"" +
                                        std::string(vatClass) +
                                        "\" del cliente no tiene apertura en este impresor");
            EXPECT_EQ(r.log.rows.size(), 1u);
        }
        // A ticket opens whatever the class.
        Doc r;
        r.lines = {line("X 10", "DICLOFENAC", "10", false)};
        // The same class that is refused above prints once idiafac asks for a ticket, because a
        // ticket opens as T without looking at the class.
        LoadedPresale p = ofClass("5");
        p.idiafac = "T";
        EXPECT_EQ(r.print(m.profile, p).state, PrintOutcome::State::Printed) << m.name;
        EXPECT_TRUE(r.sent("@OpenFiscalReceipt|T|T|")) << m.name;
    }
}

TEST(Hasar, TrailerLinesOfTheSale) {
    SaleLine a = line("X 10", "DICLOFENAC", "12.10", true, 2);
    // 40 percent of 2 x 12.10 = 24.20 is 9.68 for the insurer, which leaves 14.52 for the
    // customer; both figures appear in the lines below.
    a.movequ = dec("40");
    struct Case {
        const char* what;
        const Profile& profile;
        bool insured, coinsured, customer;
        std::vector<std::string> trailer;
    };
    const std::string blanks(39, ' ');
    const std::string seller = "Vendedor:01 PEREZ JUAN     ";
    const std::vector<std::string> insuredLines{
        "1-O.S.:OBRA SOCIAL DE - 40.00", "T.O/Social : 40.00% :     9.68", "T.Afiliado :    14.52"};
    const Case cases[] = {
        {"walk-in", hasar615(), false, false, false, {blanks, blanks, blanks, blanks, seller}},
        {"walk-in", hasar715(), false, false, false, {blanks, blanks, blanks, blanks, seller}},
        {"insured",
         hasar615(),
         true,
         false,
         false,
         {insuredLines[0], insuredLines[1], insuredLines[2], seller}},
        // The co-insurer's line whole, its percent and sign included.
        {"co-insured",
         hasar615(),
         true,
         true,
         false,
         {insuredLines[0], "2-O.S.:COSEGURO MUTUAL     - 10.00%", insuredLines[1], insuredLines[2],
          seller}},
        {"co-insured",
         hasar715(),
         true,
         true,
         false,
         {insuredLines[0], "2-O.S.:COSEGURO MUTUAL     - 10.00%", insuredLines[1], insuredLines[2],
          seller}},
        {"customer",
         hasar615(),
         false,
         false,
         true,
         {blanks, blanks, blanks, blanks, seller, D, D, D, D, D}},
        {"customer",
         hasar715(),
         true,
         false,
         true,
         {insuredLines[0], insuredLines[1], insuredLines[2], seller,
          "Cta.Cte. :0001-FARMACIA DEL CENTRO SA  ", "FIRMA...................",
          "ACLARACION..............", "DOCUMENTO...............", "DOMICILIO..............."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile.name) + " " + c.what);
        Doc r;
        r.lines = {a};
        LoadedPresale p = walkIn();
        // Class 4 sends no buyer's data, which keeps these sales to what the trailer needs.
        p.idiativa = "4";
        if (c.customer)
            customer(p, "0001", 4);
        if (c.insured)
            insurer(p);
        if (c.coinsured)
            coinsurer(p);
        r.print(c.profile, p);
        std::vector<std::string> sent;
        // The same line numbers are also sent when they are cleared after the opening; starting at
        // the subtotal leaves those out.
        for (const std::string& t : between(r.commands(), "@SubTotal", "@CloseFiscalReceipt"))
            sent.push_back(t);
        std::vector<std::string> expected;
        int n = 11;
        for (const std::string& t : c.trailer) {
            if (n == 12 && c.insured && !c.coinsured)
                ++n;  // stays as cleared after the opening
            expected.push_back("@SetHeaderTrailer|" + std::to_string(n++) + "|" + t + "|");
        }
        EXPECT_EQ(sent, expected);
    }
}

// The form of payment decides whether each item shows its coverage. The totals in the trailer do
// not depend on it.
TEST(Hasar, InsurerTextOnlyForTheFormsThatShowCoverage) {
    SaleLine a = line("X 10", "DICLOFENAC", "10", false, 3);
    // 40 percent of 3 x 10.00 gives the 12.00 looked for both above the item and in the trailer.
    a.movequ = dec("40");
    for (const Model& m : kModels) {
        for (const char* form : {"M", "D", "P", "C", " "}) {
            Doc r;
            r.lines = {a};
            LoadedPresale p = ofClass("4");
            insurer(p);
            p.forma1 = form;
            r.print(m.profile, p);
            // True for M, D and P, false for C and the blank. Comparing with this flag checks the
            // text's absence as well as its presence.
            bool shows = std::string("MDP").find(form[0]) != std::string::npos;
            EXPECT_EQ(r.sent("@PrintFiscalText|10.00  O.S. 40.00%     12.00|1|"), shows)
                << m.name << " form " << form;
            // The shares reach the trailer whatever the form.
            EXPECT_TRUE(r.sent("@SetHeaderTrailer|13|T.O/Social : 40.00% :    12.00|"))
                << m.name << " form " << form;
        }
        Doc r;
        r.lines = {a};
        // No insurer is added here, so the coverage text must be missing even though the row has a
        // percentage.
        r.print(m.profile, ofClass("4"));
        EXPECT_FALSE(r.sent("@PrintFiscalText|10.00")) << m.name << " without insurer";
    }
}

// Covers the two places where the models format an item differently, description and quantity, and
// the rule for when a discount line is sent.
TEST(Hasar, ItemQuantitiesAndPharmacyDiscounts) {
    struct Case {
        const Profile& profile;
        const char* presenta;
        int quantity;
        const char* price;
        const char* percent;  // movdrfcia
        const char* movdto;
        const char* item;      // description and quantity sent
        const char* discount;  // "" none sent
    };
    // The 615 gives up decimals as the quantity grows, from 3.00 to 100.0 to 1000, while the 715
    // keeps two. The percent decides whether a discount is sent and movdto decides its amount: 15
    // percent of 12.35 is 1.8525, recorded and sent as 1.85.
    const Case cases[] = {
        {hasar615(), "  POMADA X 30 GRAMOS ", 3, "10", "15", "4.50", "POMADA X 30 GRA|3.00",
         "4.50"},
        {hasar715(), "  POMADA X 30 GRAMOS ", 3, "10", "15", "4.50", "POMADA X 30 GRAMOS|3.00",
         "4.50"},
        {hasar615(), "X 10", 100, "10", "0", "0", "X 10|100.0", ""},
        {hasar615(), "X 10", 1000, "10", "0", "0", "X 10|1000", ""},
        {hasar715(), "X 10", 100, "10", "0", "0", "X 10|100.00", ""},
        {hasar715(), "X 10", 1000, "10", "0", "0", "X 10|1000.00", ""},
        // The discount the sale recorded, whatever the percent gives.
        {hasar715(), "X 10", 2, "10", "12.5", "2.50", "X 10|2.00", "2.50"},
        {hasar715(), "X 10", 1, "12.35", "15", "1.85", "X 10|1.00", "1.85"},
        // A discount amount without a percent sends no discount line.
        {hasar615(), "X 10", 1, "10", "0", "1.00", "X 10|1.00", ""},
        {hasar715(), "X 10", 1, "10", "0", "1.00", "X 10|1.00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile.name) + " " + c.item);
        Doc r;
        SaleLine l = line(c.presenta, "DICLOFENAC", c.price, false, c.quantity);
        l.movdrfcia = dec(c.percent);
        l.movdto = dec(c.movdto);
        r.lines = {l};
        r.print(c.profile, ofClass("4"));
        // The closing bar makes the quantity exact: without it "X 10|100.0" would also match a
        // quantity of 100.00.
        EXPECT_TRUE(r.sent(std::string("@PrintLineItem|") + c.item + "|"));
        if (*c.discount)
            EXPECT_TRUE(
                r.sent(std::string("@LastItemDiscount|Descuento Item |") + c.discount + "|m|2|T|"));
        else
            EXPECT_FALSE(r.sent("@LastItemDiscount"));
    }
}

// The copies are a sum of the plan's and the customer's, each counted only if the sale really has
// that party.
TEST(Hasar, PharmacyCopiesOfThePlanAndTheCustomer) {
    struct Case {
        const char* what;
        bool insured;
        int planCopies;
        bool customer;
        int customerCopies;
        bool coinsured;
        const char* sent;
    };
    // The plan's 2 and the customer's 3 make 5 although a co-insurer is present. The last two rows
    // leave a count behind for a party the sale lacks, and that count must be ignored.
    const Case cases[] = {
        {"neither", false, 0, false, 0, false, "0"},
        {"plan", true, 1, false, 0, false, "1"},
        {"customer", false, 0, true, 2, false, "2"},
        // The co-insurer's plan adds none.
        {"plan, customer and co-insurer", true, 2, true, 3, true, "5"},
        {"copies of a plan the sale has not", false, 4, true, 1, false, "1"},
        {"copies of a customer the sale has not", true, 1, false, 3, false, "1"},
    };
    for (const Model& m : kModels) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " " + c.what);
            Doc r;
            r.lines = {line("X 10", "DICLOFENAC", "10", false)};
            LoadedPresale p = walkIn();
            p.idiativa = "4";
            if (c.customer)
                customer(p, "0001", 4);
            if (c.insured)
                insurer(p);
            if (c.coinsured)
                coinsurer(p);
            // Set after the helpers so that the table's counts win, and set even when the sale has
            // no insurer or customer, which is what the last two cases rely on.
            p.placopi = c.planCopies;
            p.wclicopi = c.customerCopies;
            r.print(m.profile, p);
            std::vector<std::string> sent = r.commands();
            auto close = std::find(sent.begin(), sent.end(), "@CloseFiscalReceipt");
            // Must stop the test here, because close + 1 below would step past the end if the
            // command were missing.
            ASSERT_NE(close, sent.end());
            // The copies command is the only one after the close, and it is sent even when the sum
            // is 0.
            EXPECT_EQ(std::vector<std::string>(close + 1, sent.end()),
                      std::vector<std::string>{std::string("@DNFHFarmacias|") + c.sent + "|"});
        }
    }
}

// ---- failures

std::vector<std::string> afterNth(const std::vector<std::string>& calls, const std::string& prefix,
                                  int n) {
    // The count goes down on matching calls only, because && skips n-- for the others. With n at 0
    // the first match is taken, with 13 the fourteenth.
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind(prefix, 0) == 0 && n-- == 0)
            return std::vector<std::string>(calls.begin() + i + 1, calls.end());
    // Names the missing command in the failure, which an empty list could not do.
    return {"<" + prefix + " not sent>"};
}

// A customer's insured invoice A of two rows, the first with a pharmacy
// discount, whose plan asks for copies.
LoadedPresale insuredCustomer(Doc& r) {
    // The percentages and the discount are there so that the fiscal text and the discount line are
    // really sent; a command that never goes out could not be refused.
    SaleLine a = line("X 10", "DICLOFENAC", "10", false, 3);
    a.movequ = dec("40");
    a.movdrfcia = dec("15");
    a.movdto = dec("4.50");
    // The second row gives the failure table a second "@PrintLineItem" to refuse after a first one
    // was accepted.
    r.lines = {a, line("X 20", "IBUPROFENO", "5", false)};
    LoadedPresale p = ofClass("1");
    insurer(p, "123", 2);
    return p;
}

// Any refusal from the buyer's data up to the last trailer line must end the same way, however
// much of the document was already sent.
TEST(HasarFailures, EveryRefusedCommandFromTheOpeningSendsOnlyTheCancel) {
    struct Case {
        const char* command;
        int acceptedFirst;  // sendings of that name accepted before the refusal
    };
    const Case cases[] = {
        {"@setCustomerData", 0},   {"@OpenFiscalReceipt", 0},
        {"@SetHeaderTrailer", 3},  // clearing line 11 after the opening
        {"@PrintFiscalText", 0},   {"@PrintLineItem", 1},
        {"@LastItemDiscount", 0},  {"@SubTotal", 0},
        {"@SetHeaderTrailer", 13},  // setting line 11 before the close
        {"@SetHeaderTrailer", 16},  // the seller's line
    };
    for (const Model& m : kModels) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " " + c.command + " after " +
                         std::to_string(c.acceptedFirst));
            Doc r;
            LoadedPresale p = insuredCustomer(r);
            // The accepted sendings are queued ahead of the refusal, so the refusal falls on the
            // one right after them.
            if (c.acceptedFirst)
                r.printer.answer(c.command, {0, 0, 0, {}, c.acceptedFirst});
            r.printer.refuse(c.command, 0x0004, 0x0020, 1);
            PrintOutcome o = r.print(m.profile, p);
            // The lowercase "@cancel" marks the cancel after a refusal. The status words are read
            // before it, and no further document command may come between.
            const std::vector<std::string> expected{"FP_ERROR1", "FP_ERROR2",  "FP_WRITE @cancel",
                                                    "FP_CLOSE",  "FP_TRACE 0", "release"};
            EXPECT_EQ(
                afterNth(r.printer.calls(), std::string("FP_WRITE ") + c.command, c.acceptedFirst),
                expected);
            EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted);
            EXPECT_TRUE(told(r, "FACTURA NO GENERADA"));
            // 0x0004 is the third bit counted from one, hence "Bit  3".
            EXPECT_TRUE(told(r, "ESTADO DEL IMPRESOR FISCAL (1): Bit  3 Error en la Impresora"));
            ASSERT_EQ(r.log.rows.size(), 1u);
            // The log row names the command that failed, which the general message on screen does
            // not.
            EXPECT_NE(r.log.rows[0].find(std::string("refused ") + c.command), std::string::npos)
                << r.log.rows[0];
            EXPECT_NE(r.log.rows[0].find("pre-sale 57 left pending"), std::string::npos);
        }
    }
}

// A refused close still sends the cancel, but as the paper may be out the outcome stays Unknown.
TEST(HasarFailures, RefusedCloseLeavesTheStateUnknownWithoutCopies) {
    for (const Model& m : kModels) {
        Doc r;
        LoadedPresale p = insuredCustomer(r);
        r.printer.refuse("@CloseFiscalReceipt", 0x800C, 0x0600);
        PrintOutcome o = r.print(m.profile, p);
        // The exact tail also shows that no "@DNFHFarmacias" was sent, though the plan asks for
        // two copies; a copy would be of a document nobody can vouch for.
        EXPECT_EQ(afterNth(r.printer.calls(), "FP_WRITE @CloseFiscalReceipt", 0),
                  (std::vector<std::string>{"FP_ERROR1", "FP_ERROR2", "FP_WRITE @cancel",
                                            "FP_CLOSE", "FP_TRACE 0", "release"}))
            << m.name;
        EXPECT_EQ(o.state, PrintOutcome::State::Unknown) << m.name;
        EXPECT_TRUE(told(r, std::string(kStateUnknown))) << m.name;
        // This text would claim that nothing was printed, which a refused close does not prove.
        EXPECT_FALSE(told(r, "FACTURA NO GENERADA")) << m.name;
        ASSERT_EQ(r.log.rows.size(), 1u) << m.name;
        EXPECT_EQ(r.log.rows[0].rfind(
                      std::string(m.profile.name) + " 1707 " + std::string(kStateUnknown), 0),
                  0u)
            << r.log.rows[0];
    }
}

// The close was accepted, so no cancel is sent, yet without a number above zero there is nothing
// to write back to the sale.
TEST(HasarFailures, CloseWithoutANumberAboveZeroIsNotReKeyed) {
    for (const Model& m : kModels) {
        // The last one does read as a number, but a negative one, so a test for zero alone would
        // let it through.
        for (const char* number : {"No data", "00000000", "", "-0000001"}) {
            SCOPED_TRACE(std::string(m.name) + " \"" + number + "\"");
            Doc r;
            LoadedPresale p = insuredCustomer(r);
            r.printer.reply("@CloseFiscalReceipt", {number});
            PrintOutcome o = r.print(m.profile, p);
            // The words of the answer are read for the record of the attempt.
            EXPECT_EQ(afterNth(r.printer.calls(), "FP_READ 3", 0),
                      (std::vector<std::string>{"FP_ERROR1", "FP_ERROR2", "FP_CLOSE", "FP_TRACE 0",
                                                "release"}));
            EXPECT_EQ(o.state, PrintOutcome::State::Unknown);
            // Re-keying would put a false number on the sale's rows, so they keep their pending
            // key.
            EXPECT_FALSE(o.rekey());
            EXPECT_TRUE(told(r, std::string(kStateUnknown)));
        }
    }
}

// The failure comes before the first command, which is why this outcome is a certain NotPrinted
// and not Unknown.
TEST(HasarFailures, PortThatDoesNotOpenSendsNothing) {
    for (const Model& m : kModels) {
        Doc r;
        LoadedPresale p = insuredCustomer(r);
        r.printer.failOpen(EACCES, "/dev/ttyS0");
        PrintOutcome o = r.print(m.profile, p);
        EXPECT_TRUE(r.commands().empty()) << m.name;
        // The library is released even though the port never opened.
        EXPECT_EQ(r.printer.calls().back(), "release") << m.name;
        // Nothing was sent: not printed, and no doubt about it.
        EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted) << m.name;
        EXPECT_EQ(r.ui.told,
                  std::vector<std::string>{
                      "NO SE PUDO ABRIR EL PUERTO COM1 (/dev/ttyS0: permiso denegado): "
                      "COMPROBANTE NO IMPRESO"})
            << m.name;
        EXPECT_EQ(r.log.rows.size(), 1u) << m.name;
    }
}

// Marks the limits of the cancel rule: refusals before the buyer's data and after the close leave
// the document printed.
TEST(HasarFailures, RefusalsOutsideTheDocumentAreNotTested) {
    // The first cancel finds nothing open, the header lines are settings,
    // and the copies come after a document the printer has numbered.
    for (const Model& m : kModels) {
        Doc r;
        LoadedPresale p = insuredCustomer(r);
        r.printer.refuse("@Cancel", 0, 0x0020, 1);
        r.printer.refuse("@SetHeaderTrailer", 0, 0x0010, 3);
        r.printer.refuse("@DNFHFarmacias", 0, 0x0020);
        PrintOutcome o = r.print(m.profile, p);
        EXPECT_EQ(o.state, PrintOutcome::State::Printed) << m.name;
        EXPECT_EQ(o.number, 123) << m.name;
        std::vector<std::string> sent = r.commands();
        // Looks for the lowercase spelling on purpose, since the opening "@Cancel" is always among
        // the commands sent.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "@cancel"), 0) << m.name;
        // Refused copies do not count as a failed sale, so nothing goes into told.
        EXPECT_TRUE(r.ui.told.empty()) << m.name;
    }
}

}  // namespace
}  // namespace korvex::engine::print::testing
