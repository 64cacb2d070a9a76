#include "platform/table/record.h"

#include <gtest/gtest.h>

#include <random>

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
        {{"X", FieldType::Character, 0}},
        {{"X", FieldType::Character, 255}},
        {{"X", FieldType::Numeric, 21}},
        {{"X", FieldType::Numeric, 4, 3}},
        {{"X", FieldType::Date, 6}},
        {{"X", FieldType::Logical, 2}},
        {{"ELEVENCHARS", FieldType::Logical, 1}},
        {{"1ST", FieldType::Logical, 1}},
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
        {"widest overflows",
         [&] { r.setDecimal("widest", *Decimal::parse("100000000000000000000")); }},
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

// Every stored form of a number, canonical or not, must read as the full
// parser reads it (value and decimals), or be refused as damaged where it
// refuses it: numbers are read by a word-at-a-time path that only takes the
// canonical form, and nothing may read differently through it. The field is
// put at several offsets, so that it is read both from inside the record and
// from a copy.
TEST(Record, EveryStoredFormOfANumberReadsAsTheParserReadsIt) {
    std::mt19937 rng(7);
    const std::string alphabet = "          0123456789012345678901234567890123456789--..+x*";
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int compared = 0, refused = 0;
    for (int round = 0; round < 60000; ++round) {
        const int width = 1 + pick(20);
        const int decimals = width > 1 && pick(2) ? pick(width) : 0;
        const int before = pick(2) ? 0 : pick(30);
        std::vector<FieldLayout> fields;
        if (before > 0)
            fields.push_back({{"PAD", FieldType::Character, before, 0}, 1});
        fields.push_back(
            {{"N", pick(2) ? FieldType::Numeric : FieldType::Float, width, decimals}, 1 + before});
        std::shared_ptr<const Layout> l;
        try {
            l = Layout::fromFields(fields);
        } catch (const TableError&) {
            continue;
        }
        std::string text;
        if (pick(3) > 0) {
            // Mostly the canonical shape: blanks, a sign now and then, digits,
            // the point where the decimals put it.
            std::string digits;
            const int intDigits = pick(std::max(1, width - decimals - (decimals > 0 ? 1 : 0)) + 1);
            for (int i = 0; i < intDigits; ++i)
                digits.push_back(static_cast<char>('0' + pick(10)));
            if (pick(5) == 0)
                digits.insert(digits.begin(), '-');
            if (decimals > 0) {
                digits.push_back('.');
                for (int i = 0; i < decimals; ++i)
                    digits.push_back(static_cast<char>('0' + pick(10)));
            }
            if (static_cast<int>(digits.size()) > width)
                digits.erase(0, digits.size() - width);
            text = std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
            if (pick(6) == 0)
                text[static_cast<std::size_t>(pick(width))] =
                    alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
        } else {
            for (int i = 0; i < width; ++i)
                text.push_back(
                    alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))]);
        }
        std::string bytes(static_cast<std::size_t>(l->recordLength()), 'Z');
        bytes[0] = ' ';
        bytes.replace(static_cast<std::size_t>(1 + before), static_cast<std::size_t>(width), text);
        Record r(l);
        r.assign(bytes);
        const int field = before > 0 ? 1 : 0;
        auto want = Decimal::parse(text);
        SCOPED_TRACE("\"" + text + "\" N " + std::to_string(width) + "," +
                     std::to_string(decimals));
        const NumberField reader(*l, field);
        if (!want) {
            EXPECT_EQ(codeOf([&] { r.getDecimal(field); }), ErrorCode::NotATable);
            EXPECT_EQ(codeOf([&] { reader.value(r.bytes()); }), ErrorCode::NotATable);
            EXPECT_EQ(codeOf([&] { reader.units(r.bytes()); }), ErrorCode::NotATable);
            ++refused;
            continue;
        }
        if (want->scale() < decimals)
            want = want->rescaled(decimals);
        Decimal got = r.getDecimal(field);
        ASSERT_EQ(got.toString(), want->toString());
        ASSERT_EQ(reader.value(r.bytes()).toString(), want->toString());
        ASSERT_EQ(Decimal::fromUnits(reader.units(r.bytes()), decimals).toString(),
                  want->rescaled(decimals).toString());
        ++compared;
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(refused, 1000);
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
