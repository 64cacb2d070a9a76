#include "platform/table/decimal.h"

#include <gtest/gtest.h>

#include "platform/table/errors.h"

namespace korvex::table {
namespace {

TEST(Decimal, ParsesTheFormsStoredInNumericFields) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"  -12.50", "-12.50"},
        {"7", "7"},
        {".5", "0.5"},
        {"-.05", "-0.05"},
        {"+3.", "3"},
        {"   ", "0"},
        {"", "0"},
        {"00012", "12"},
        {"99999999999999999999", "99999999999999999999"},  // the widest N field
    };
    for (const Case& c : cases) {
        auto d = Decimal::parse(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toString(), c.expected) << c.text;
    }
    for (const char* bad : {"1.2.3", "12a", "-", ".", "1 2", "***", "1e5"})
        EXPECT_FALSE(Decimal::parse(bad)) << bad;
}

TEST(Decimal, SumsOfCentsAreExact) {
    // 0.1 added a thousand times as a double is not 100.
    Decimal sum(0, 2);
    for (int i = 0; i < 1000; ++i)
        sum += *Decimal::parse("0.10");
    EXPECT_EQ(sum.toString(), "100.00");
    EXPECT_EQ((*Decimal::parse("1.005") + *Decimal::parse("-0.005")).toString(), "1.000");
}

TEST(Decimal, RoundsHalfAwayFromZero) {
    EXPECT_EQ(Decimal::parse("2.675")->rescaled(2).toString(), "2.68");
    EXPECT_EQ(Decimal::parse("-2.675")->rescaled(2).toString(), "-2.68");
    EXPECT_EQ(Decimal::parse("2.674")->rescaled(2).toString(), "2.67");
    EXPECT_EQ(Decimal::fromDouble(2.675, 2).toString(), "2.68");
    EXPECT_EQ(Decimal::fromDouble(-0.005, 2).toString(), "-0.01");
    EXPECT_EQ(Decimal::fromDouble(1e20, 0).toString(), "100000000000000000000");
    EXPECT_EQ(Decimal::divide(Decimal(1000, 2), Decimal(3, 0), 2).toString(), "3.33");
    EXPECT_EQ(Decimal::divide(Decimal(-200, 2), Decimal(3, 0), 2).toString(), "-0.67");
}

TEST(Decimal, ComparesValuesNotRepresentations) {
    EXPECT_EQ(Decimal(150, 2), Decimal(15, 1));
    EXPECT_LT(Decimal(-1, 0), Decimal(0, 3));
    EXPECT_EQ((Decimal(125, 2) * Decimal(4, 0)).toString(), "5.00");
}

TEST(Decimal, OverflowIsAnErrorNotAWrongNumber) {
    Decimal big = Decimal::fromUnits(Decimal::Units(1) << 126, 0);
    EXPECT_THROW(big * Decimal(100, 0), TableError);
    try {
        (void)(big + big);
        FAIL();
    } catch (const TableError& e) {
        EXPECT_EQ(e.code(), ErrorCode::ValueDoesNotFit);
    }
    EXPECT_THROW(Decimal::divide(Decimal(1, 0), Decimal(0, 2), 2), TableError);
}

}  // namespace
}  // namespace korvex::table
