#include <gtest/gtest.h>

#include "fiscal/buyer.h"
#include "fiscal/command_text.h"

namespace korvex::fiscal {
namespace {

Decimal d(const char* text) {
    return *Decimal::parse(text);
}

// Each case in the two ways a number can meet a width too small for it.
TEST(NumberText, DropsZeroDecimalsFirstThenGrowsOrRounds) {
    struct Case {
        const char* value;
        int width, decimals;
        const char* grow;
        const char* round;
    } cases[] = {
        // Fits as it is: both agree, right-aligned.
        {"5", 7, 2, "   5.00", "   5.00"},
        {"10.004", 9, 2, "    10.00", "    10.00"},
        {"2.5", 9, 3, "    2.500", "    2.500"},
        {"-3.5", 8, 2, "   -3.50", "   -3.50"},
        {"40", 6, 2, " 40.00", " 40.00"},
        {"12.5", 7, 2, "  12.50", "  12.50"},
        // Zero decimals make room in both modes.
        {"1", 4, 3, "1.00", "1.00"},
        {"12", 4, 3, "12.0", "12.0"},
        {"123", 4, 3, " 123", " 123"},
        {"1200", 6, 2, "1200.0", "1200.0"},
        {"123456", 6, 2, "123456", "123456"},
        {"37.5", 3, 0, " 38", " 38"},
        // A digit that counts: an amount keeps it and grows, a descriptive
        // text rounds it away.
        {"12345.67", 7, 2, "12345.67", "12345.7"},
        {"1234.56", 6, 2, "1234.56", "1234.6"},
        {"123456.5", 6, 2, "123456.5", "123457"},
        {"12.25", 4, 3, "12.25", "12.3"},
        // Rounded once from the value: 1.245 to one decimal is 1.2.
        {"1.245", 3, 3, "1.245", "1.2"},
        // Without decimals to give up, even the descriptive form grows.
        {"1234567", 6, 2, "1234567", "1234567"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(growingFormat(d(c.value), c.width, c.decimals), c.grow) << c.value;
        EXPECT_EQ(fittingFormat(d(c.value), c.width, c.decimals), c.round) << c.value;
    }
}

TEST(NumberText, QuantityAndAmountFieldsAreTrimmedAndKeepEveryDigit) {
    EXPECT_EQ(quantityFormat(d("1")), "1.00");
    EXPECT_EQ(quantityFormat(d("2.5")), "2.50");
    EXPECT_EQ(quantityFormat(d("12")), "12.0");
    EXPECT_EQ(quantityFormat(d("120")), "120");
    EXPECT_EQ(quantityFormat(d("12345")), "12345");
    EXPECT_EQ(amountFormat(d("1234.5")), "1234.50");
    EXPECT_EQ(amountFormat(Decimal::divide(d("10.00"), d("1.21"), 2)), "8.26");
    // The driver reads it as a number: a rounded one would print another total.
    EXPECT_EQ(amountFormat(d("12345678.91")), "12345678.91");
}

TEST(CommandText, DataNeverBringsASeparator) {
    EXPECT_EQ(Command("@X").field("A|B").field("").closed().text(), "@X|A B||");
    EXPECT_EQ(fieldText("|A||"), " A  ");
    // Stored bytes pass as they are.
    EXPECT_EQ(Command("@X")
                  .field("\xF4"
                         "CONTADO")
                  .field(kDelField)
                  .text(),
              "@X|\xF4"
              "CONTADO|\x7F");
}

TEST(CommandText, CutPadAndTrim) {
    EXPECT_EQ(cut("ABCDEF", 3), "ABC");
    EXPECT_EQ(cut("AB", 3), "AB");
    EXPECT_EQ(padCut("AB", 4), "AB  ");
    EXPECT_EQ(padCut("ABCDEF", 4), "ABCD");
    EXPECT_EQ(trimmed("  A B  "), "A B");
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_EQ(ltrimmed("  A  "), "A  ");
    EXPECT_TRUE(blankFirst(""));
    EXPECT_TRUE(blankFirst(" A"));
    EXPECT_FALSE(blankFirst("A "));
}

TEST(Buyer, TaxDigitsTakeTheElevenDigitsOfTheWrittenForm) {
    EXPECT_EQ(taxDigits("20-12.345.678-9"), "20123456789");
    EXPECT_EQ(taxDigits("20-12.345.678-9   "), "20123456789");
    EXPECT_EQ(taxDigits("20-1234"), "20124");  // what a short text has
    EXPECT_EQ(taxDigits(""), "");
    EXPECT_EQ(taxDigits("  -  .   .   - "), "");
}

TEST(Buyer, OpeningOfEachCategory) {
    struct Case {
        int category;
        const char *field6, *field8, *docKind;
    } cases[] = {{5, "12", "N", "CUIT"},
                 {4, "17", "F", "DNI"},
                 {6, "17", "M", "CUIT"},
                 {3, "12", "E", "CUIT"}};
    for (const Case& c : cases) {
        std::optional<CategoryOpening> o = openingForCategory(c.category);
        ASSERT_TRUE(o) << c.category;
        EXPECT_STREQ(o->field6, c.field6);
        EXPECT_STREQ(o->field8, c.field8);
        EXPECT_STREQ(o->docKind, c.docKind);
    }
    for (int none : {0, 1, 2, 7, -1})
        EXPECT_FALSE(openingForCategory(none)) << none;
}

}  // namespace
}  // namespace korvex::fiscal
