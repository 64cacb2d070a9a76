/*
 * Fixes the rules of report values: which dates and decimals are accepted, how they round, add up
 * and print, and how text width is counted. The cases sit on the edges, such as leap years, halves
 * and the 64-bit limit.
 */
#include "platform/report/value.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvex::report {
namespace {

// One input and the "yyyymmdd" expected from it; an empty string in `stored` means the empty date
// was accepted, which differs from a refusal.
struct DateCase {
    const char* text;
    std::optional<std::string> stored;  // nullopt: refused
};

// 1900 and 2000 cover the century rule: only the one divisible by 400 has a 29 February.
TEST(DisplayDate, ParsesOnlyRealDatesWithCentury) {
    const DateCase cases[] = {
        {"29/02/2024", "20240229"},   {"31/12/1999", "19991231"},   {"01/01/2000", "20000101"},
        {"31/02/2024", std::nullopt}, {"29/02/2023", std::nullopt}, {"29/02/1900", std::nullopt},
        {"29/02/2000", "20000229"},   {"31/04/2024", std::nullopt}, {"00/01/2024", std::nullopt},
        {"15/13/2024", std::nullopt}, {"1/1/2024", std::nullopt},   {"01/01/24", std::nullopt},
        {"01/0a/2024", std::nullopt}, {"  /  /    ", ""},           {"", ""},
        {"__/__/____", ""},
    };
    for (const auto& c : cases) {
        auto d = parseDisplayDate(c.text);
        if (!c.stored) {
            EXPECT_FALSE(d.has_value()) << c.text;
        } else {
            ASSERT_TRUE(d.has_value()) << c.text;
            EXPECT_EQ(d->yyyymmdd, *c.stored) << c.text;
            // Formatting and parsing again must give the same date, the empty one included, since
            // it prints as "" and "" parses as empty.
            EXPECT_EQ(parseDisplayDate(formatDisplayDate(*d)), d) << c.text;
        }
    }
}

TEST(DecimalValue, ParsesAndPrintsExactly) {
    EXPECT_EQ(Decimal::parse("1234.56")->toString(), "1234.56");
    EXPECT_EQ(Decimal::parse("-0.05")->toString(), "-0.05");
    EXPECT_EQ(Decimal::parse(" 12 ")->toString(), "12");
    EXPECT_FALSE(Decimal::parse("1,5"));
    EXPECT_FALSE(Decimal::parse("."));
    // Twenty digits overflow the 64-bit units, which gives nullopt and no exception.
    EXPECT_FALSE(Decimal::parse("99999999999999999999"));
    EXPECT_EQ(Decimal::of(-5, 2).toString(), "-0.05");
}

// A dropped 5 moves the result away from zero on both sides: 12.345 gives 12.35 and -12.345 gives
// -12.35.
TEST(DecimalValue, RescaleRoundsHalfAwayFromZero) {
    EXPECT_EQ(Decimal::of(12345, 3).rescaled(2).units, 1235);
    EXPECT_EQ(Decimal::of(-12345, 3).rescaled(2).units, -1235);
    EXPECT_EQ(Decimal::of(12344, 3).rescaled(2).units, 1234);
    EXPECT_EQ(Decimal::of(5, 0).rescaled(2).units, 500);
}

TEST(DecimalValue, SumsKeepTheCentAndRefuseOverflow) {
    Decimal sum{0, 2};
    for (int i = 0; i < 1000; ++i) {
        sum = sum + Decimal::of(10, 2);  // 0.10 a thousand times: no binary drift
    }
    EXPECT_EQ(sum.toString(), "100.00");
    // Mixed scales meet at the larger one: 10 + 1 units with 2 decimals.
    EXPECT_EQ((Decimal::of(1, 1) + Decimal::of(1, 2)).toString(), "0.11");
    EXPECT_THROW(Decimal::of(INT64_MAX, 0) + Decimal::of(1, 0), std::overflow_error);
}

TEST(ValueDisplay, EachKindPrintsAsTheListingsShowIt) {
    EXPECT_EQ(Value::date(Date{"20240305"}).display(), "05/03/2024");
    EXPECT_EQ(Value::date(Date{}).display(), "");
    EXPECT_EQ(Value::logical(true).display(), "S");
    EXPECT_EQ(Value::number(Decimal::of(150, 2)).display(), "1.50");
    EXPECT_EQ(Value().display(), "");
    EXPECT_THROW(Value::text("x").asNumber(), std::logic_error);
}

TEST(TextWidth, CountsCharactersNotBytes) {
    EXPECT_EQ(displayWidth("PEÑA"), 4u);
    // Three characters but four bytes, as Ñ takes two; a cut by bytes would split it.
    EXPECT_EQ(truncateToWidth("PEÑALOZA", 3), "PEÑ");
}

}  // namespace
}  // namespace korvex::report
