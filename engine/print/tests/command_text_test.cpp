/*
 * Pins the text put into printer commands, with no printer involved: numbers fitted to a width,
 * values joined by bars, and the fields of an insurer document. The document test splits a built
 * command back into its fields, then alters the same pre-sale and builds again, so its second half
 * rests on the first.
 */
#include <gtest/gtest.h>

#include "engine/print/command_text.h"
#include "engine/print/insurer_document.h"
#include "engine/print/tests/print_fixture.h"

namespace korvex::engine::print::testing {
namespace {

// Decimals give way before the width does: 12 with 3 decimals would be 12.000, so in width 4 it
// becomes 12.0. 37.5 with none rounds up to 38.
TEST(CommandText, NumbersInTheirWidth) {
    struct Case {
        const char* value;
        int width, decimals;
        const char* expected;
    } cases[] = {
        {"1", 4, 3, "1.00"},  // decimals that are zero make room
        {"12", 4, 3, "12.0"},       {"123", 4, 3, " 123"},          {"1234", 4, 3, "1234"},
        {"5", 7, 2, "   5.00"},     {"10.004", 9, 2, "    10.00"},  {"2.5", 9, 3, "    2.500"},
        {"-3.5", 8, 2, "   -3.50"}, {"12345.67", 7, 2, "12345.67"},  // a cent is never dropped: it
                                                                     // grows instead
        {"37.5", 3, 0, " 38"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed(dec(c.value), c.width, c.decimals), c.expected) << c.value;
}

// A bar inside a value becomes a blank, which keeps the field count; closed() adds the final bar
// after the empty field.
TEST(CommandText, DataNeverBringsASeparator) {
    EXPECT_EQ(Command("@X").field("A|B").field("").closed().text(), "@X|A B||");
    // Stored bytes pass as they are.
    EXPECT_EQ(Command("@X")
                  .field("\xF4"
                         "CONTADO")
                  .text(),
              "@X|\xF4"
              "CONTADO");
}

TEST(InsurerDocument, FieldsAsBuilt) {
    LoadedPresale p = walkIn();
    insurer(p);
    p.porc = dec("37.5");
    p.nombre1 = "GOMEZ|MARIA";
    std::vector<std::string> f = Doc::split(insurerDocumentCommand(p, 4567));
    ASSERT_EQ(f.size(), 18u);
    EXPECT_EQ(f[0], "123 OBRA SOCIAL DE ");  // 3, a blank, 15
    EXPECT_EQ(f[1], "PLAN GENERAL      38");
    EXPECT_EQ(f[2], D);  // no co-insurer
    EXPECT_EQ(f[3], D);
    EXPECT_EQ(f[5], "GOMEZ MARIA");
    EXPECT_EQ(f[10], "    4567");
    EXPECT_EQ(f[11], "Nro.Aut:5544");
    EXPECT_EQ(f[13] + f[14] + f[15] + f[16] + f[17], "PNPNP");

    p.porc = dec("100");
    coinsurer(p);
    f = Doc::split(insurerDocumentCommand(p, 1));
    EXPECT_EQ(f[1], "PLAN GENERAL     100");
    EXPECT_EQ(f[2], "456 COSEGURO MUTUAL");
    EXPECT_EQ(f[3], "COMPLEMENTARIO    10");
}

}  // namespace
}  // namespace korvex::engine::print::testing
