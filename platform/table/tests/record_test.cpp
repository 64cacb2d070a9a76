#include "platform/table/record.h"

#include <gtest/gtest.h>

#include "platform/table/errors.h"

namespace korvex::table {
namespace {

std::shared_ptr<const Layout> layout() {
    return Layout::fromSchema({{"codigo", FieldType::Character, 7},
                               {"precio", FieldType::Numeric, 9, 2},
                               {"stoact", FieldType::Numeric, 5},
                               {"factor", FieldType::Float, 6, 3},
                               {"fecha", FieldType::Date, 8},
                               {"activo", FieldType::Logical, 1},
                               {"widest", FieldType::Numeric, 20},
                               {"notas", FieldType::Memo, 10}});
}

ErrorCode codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const TableError& e) {
        return e.code();
    }
    return ErrorCode{};
}

TEST(Layout, PlacesFieldsAfterTheDeletedMark) {
    auto l = layout();
    EXPECT_EQ(l->fields()[0].def.name, "CODIGO");
    EXPECT_EQ(l->fields()[0].offset, 1);
    EXPECT_EQ(l->fields()[1].offset, 8);
    EXPECT_EQ(l->recordLength(), 1 + 7 + 9 + 5 + 6 + 8 + 1 + 20 + 10);
    EXPECT_EQ(l->index("Precio"), 1);
    EXPECT_EQ(codeOf([&] { l->index("nope"); }), ErrorCode::NotFound);
}

TEST(Layout, RefusesImpossibleDefinitions) {
    Schema bad[] = {
        {{"X", FieldType::Character, 0}},       {{"X", FieldType::Character, 255}},
        {{"X", FieldType::Numeric, 21}},        {{"X", FieldType::Numeric, 4, 3}},
        {{"X", FieldType::Date, 6}},            {{"X", FieldType::Logical, 2}},
        {{"ELEVENCHARS", FieldType::Logical, 1}}, {{"1ST", FieldType::Logical, 1}},
        {{"A", FieldType::Logical, 1}, {"a", FieldType::Logical, 1}},
        {},
    };
    for (const Schema& s : bad)
        EXPECT_EQ(codeOf([&] { Layout::fromSchema(s); }), ErrorCode::InvalidArgument);
}

TEST(Record, RoundTripsEveryTypeWithEdgeValues) {
    Record r(layout());
    r.setString("codigo", "\xE1\xF1\xFC\xC7x");  // Windows-1252 bytes stay as stored
    r.setDecimal("precio", *Decimal::parse("-1234.5"));
    r.setInt("stoact", -9999);
    r.setDouble("factor", 3.14159);
    r.setDate("fecha", "20240229");
    r.setBool("activo", true);
    r.setDecimal("widest", *Decimal::parse("99999999999999999999"));
    EXPECT_EQ(r.getString("codigo"), "\xE1\xF1\xFC\xC7x  ");
    EXPECT_EQ(r.raw("precio"), " -1234.50");
    EXPECT_EQ(r.getDecimal("precio").toString(), "-1234.50");
    EXPECT_EQ(r.raw("stoact"), "-9999");
    EXPECT_EQ(r.getDecimal("factor").toString(), "3.142");
    EXPECT_EQ(r.getDate("fecha"), "20240229");
    EXPECT_TRUE(r.getBool("activo"));
    EXPECT_EQ(r.getDecimal("widest").toString(), "99999999999999999999");

    r.setDate("fecha", "");
    EXPECT_EQ(r.raw("fecha"), "        ");
    EXPECT_EQ(r.getDate("fecha"), "");
    EXPECT_EQ(r.getDecimal("stoact").toString(), "-9999");
    r.setBlank("precio");
    EXPECT_EQ(r.getDecimal("precio").toString(), "0.00");
    EXPECT_FALSE(Record(layout()).getBool("activo"));
}

TEST(Record, NarrowDecimalFieldsOfOtherWritersDropTheLeadingZero) {
    // N 3,2 is refused when we create a table but read from other headers.
    FieldLayout f{{"TINY", FieldType::Numeric, 3, 2}, 1};
    Record r(Layout::fromFields({f}));
    r.setDecimal(0, *Decimal::parse("0.5"));
    EXPECT_EQ(r.raw(0), ".50");
    EXPECT_EQ(r.getDecimal(0).toString(), "0.50");
    EXPECT_THROW(r.setDecimal(0, *Decimal::parse("-0.5")), TableError);
    EXPECT_EQ(r.raw(0), ".50");
    EXPECT_THROW(r.setDecimal(0, *Decimal::parse("1.5")), TableError);
}

TEST(Record, RefusesValuesThatDoNotFitAndKeepsTheOldBytes) {
    Record r(layout());
    r.setString("codigo", "ABC");
    r.setInt("stoact", 12);
    const std::string before(r.bytes());
    struct Case {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"text too long", [&] { r.setString("codigo", "12345678"); }},
        {"digits too many", [&] { r.setInt("stoact", 100000); }},
        {"negative too wide", [&] { r.setInt("stoact", -10000); }},
        {"widest overflows", [&] { r.setDecimal("widest", *Decimal::parse("100000000000000000000")); }},
        {"rounding carries over", [&] { r.setDecimal("stoact", *Decimal::parse("99999.5")); }},
        {"no date", [&] { r.setDate("fecha", "20230230"); }},
        {"date text", [&] { r.setString("fecha", "2023-01-01"); }},
        {"number text", [&] { r.setString("precio", "12,50"); }},
        {"logical text", [&] { r.setString("activo", "X"); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeOf(c.set), ErrorCode::ValueDoesNotFit) << c.what;
        EXPECT_EQ(r.bytes(), before) << c.what;
    }
    // Trailing blanks beyond the width are padding, not text.
    r.setString("codigo", "ABCDEFG    ");
    EXPECT_EQ(r.getString("codigo"), "ABCDEFG");
}

TEST(Record, ADamagedStoredValueIsAnErrorNotAWrongRead) {
    auto l = layout();
    Record r(l);
    std::string bytes(r.bytes());
    bytes.replace(static_cast<size_t>(l->fields()[1].offset), 9, "*********");  // overflow marks
    bytes.replace(static_cast<size_t>(l->fields()[4].offset), 8, "2023-1-1");
    bytes[static_cast<size_t>(l->fields()[5].offset)] = 'x';
    bytes.replace(static_cast<size_t>(l->fields()[7].offset), 10, "     12a  ");
    r.assign(bytes);
    EXPECT_EQ(codeOf([&] { r.getDecimal("precio"); }), ErrorCode::NotATable);
    EXPECT_EQ(codeOf([&] { r.getDate("fecha"); }), ErrorCode::NotATable);
    EXPECT_EQ(codeOf([&] { r.getBool("activo"); }), ErrorCode::NotATable);
    EXPECT_EQ(codeOf([&] { r.memoBlock(7); }), ErrorCode::MemoDamaged);
}

}  // namespace
}  // namespace korvex::table
