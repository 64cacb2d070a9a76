/*
 * Checks how key expressions are compiled from text and evaluated over raw record bytes into keys
 * of fixed width. Most tests compile against the one field table kDiario, place values in a blank
 * record through record(), and compare the resulting bytes. Others call the number formatter
 * directly, or check that bad expressions and short records are refused.
 */
#include "platform/table/index/key_expr.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/table/errors.h"

namespace korvex::table {
namespace {

std::vector<FieldLayout> layout(const std::vector<FieldDef>& defs) {
    std::vector<FieldLayout> out;
    // Byte 0 is the record's deletion flag, so the first field starts at 1. In kDiario, DIATIP
    // follows the 8-byte date at 9 and DIAPTEM is at 11.
    int offset = 1;
    for (const auto& d : defs) {
        out.push_back({d, offset});
        offset += d.length;
    }
    return out;
}

// A record of the given fields, each value padded with blanks to its width
// (numbers right-aligned, as a DBF stores them).
std::vector<std::uint8_t> record(const std::vector<FieldLayout>& fields,
                                 const std::map<std::string, std::string>& values) {
    // The record ends where the furthest field ends, which is 78 bytes for kDiario.
    int size = 1;
    for (const auto& f : fields)
        size = std::max(size, f.offset + f.def.length);
    std::vector<std::uint8_t> r(static_cast<std::size_t>(size), ' ');
    for (const auto& f : fields) {
        auto it = values.find(f.def.name);
        // A field without a value stays blank, which is how tests get empty dates and numbers.
        if (it == values.end())
            continue;
        std::string v = it->second;
        // A value must fit its field: a longer number makes the padding length wrap, and a longer
        // text would run into the next field.
        if (f.def.type == FieldType::Numeric)
            v = std::string(static_cast<std::size_t>(f.def.length) - v.size(), ' ') + v;
        std::copy(v.begin(), v.end(), r.begin() + f.offset);
    }
    return r;
}

// The logical and memo fields are here to be refused as key parts.
const std::vector<FieldLayout> kDiario = layout({
    {"DIAFEC", FieldType::Date, 8, 0},
    {"DIATIP", FieldType::Character, 2, 0},
    {"DIAPTEM", FieldType::Character, 4, 0},
    {"DIANRO", FieldType::Numeric, 8, 0},
    {"DIANOM", FieldType::Character, 30, 0},
    {"DIAREN", FieldType::Numeric, 2, 0},
    {"DIATOT", FieldType::Numeric, 12, 2},
    {"DIAOK", FieldType::Logical, 1, 0},
    {"DIAMEMO", FieldType::Memo, 10, 0},
});

TEST(KeyExpr, CompoundKeyOfTheSystemShape) {
    auto e = KeyExpr::compile("DTOS(diafec)+diatip+diaptem+STR(dianro,8)", kDiario);
    // 8 for the date, 2 and 4 for the texts, 8 for the number.
    EXPECT_EQ(e.keyLength(), 22);
    auto r =
        record(kDiario,
               {{"DIAFEC", "20240305"}, {"DIATIP", "0X"}, {"DIAPTEM", "0001"}, {"DIANRO", "123"}});
    EXPECT_EQ(e.evaluate(r), "202403050X0001     123");

    auto lines = KeyExpr::compile("diatip + diaptem + str(dianro, 8) + str(diaren, 2)", kDiario);
    r = record(kDiario,
               {{"DIATIP", "04"}, {"DIAPTEM", "B003"}, {"DIANRO", "4567"}, {"DIAREN", "7"}});
    EXPECT_EQ(lines.evaluate(r), "04B003    4567 7");
}

// canonical() drops blanks and raises names to capitals, so two spellings of one expression
// compare equal, while text() keeps what was written.
TEST(KeyExpr, NamesIgnoreCaseAndCanonicalFormIsStable) {
    auto a = KeyExpr::compile("dtos( DiaFec ) + DIATIP", kDiario);
    auto b = KeyExpr::compile("DTOS(diafec)+diatip", kDiario);
    EXPECT_EQ(a.canonical(), "DTOS(DIAFEC)+DIATIP");
    EXPECT_EQ(a.canonical(), b.canonical());
    EXPECT_EQ(a.text(), "dtos( DiaFec ) + DIATIP");
}

TEST(KeyExpr, EmptyDateAndBlankNumberKeepTheirWidth) {
    auto e = KeyExpr::compile("DTOS(diafec)+STR(dianro,8)", kDiario);
    auto r = record(kDiario, {});
    // An empty date gives 8 blanks, which sort before any real date; a blank number counts as 0.
    EXPECT_EQ(e.evaluate(r), std::string(8, ' ') + "       0");
}

// A stored text with the width and decimals asked for, and the key expected. When fits is false
// the key still has its full width, but holds the nearest limit instead of the value.
struct NumberCase {
    std::string stored;
    int width, decimals;
    std::string key;
    bool fits;
};

// Decimals are given up one at a time before a number counts as too wide: 1234567.5 needs 10
// characters with two decimals and 9 with one, so in 8 it is rounded to 1234568. Rounding comes
// before the width check, so 99999999.6 becomes 100000000, has nine digits and saturates.
TEST(KeyExpr, StrRoundsAndRightAligns) {
    const NumberCase cases[] = {
        {"123", 8, 0, "     123", true},
        {"  12.345", 8, 2, "   12.35", true},  // halves away from zero
        {"-12.345", 8, 2, "  -12.35", true},
        {"12.344", 8, 2, "   12.34", true},
        {"9.995", 6, 2, " 10.00", true},  // the carry reaches the integer part
        {"0.5", 1, 0, "1", true},
        {"-0.001", 6, 2, "  0.00", true},  // no negative zero
        {"", 8, 0, "       0", true},
        {"***", 5, 0, "    0", true},  // another program's overflow mark
        {"12a", 5, 0, "    0", true},
        {"123456.78", 8, 2, "123456.8", true},  // too wide for 2 decimals keeps 1
        {"1234567.5", 8, 2, " 1234568", true},
        {"12345678", 8, 0, "12345678", true},
        {"-9999999", 8, 0, "-9999999", true},
        {"123456789", 8, 0, "99999999", false},  // saturates: still above every fitting key
        {"-99999999", 8, 0, "-9999999", false},
        {"99999999.6", 8, 0, "99999999", false},
    };
    for (const auto& c : cases) {
        std::string out;
        bool fits = KeyExpr::formatNumber(c.stored, c.width, c.decimals, out);
        EXPECT_EQ(out, c.key) << "'" << c.stored << "' in " << c.width << "," << c.decimals;
        EXPECT_EQ(fits, c.fits) << "'" << c.stored << "'";
    }
}

TEST(KeyExpr, EvaluateReportsAnOverflowingNumber) {
    auto e = KeyExpr::compile("STR(diatot,6,2)", kDiario);
    // This form of evaluate writes into the caller's buffer, which must hold keyLength() bytes,
    // here 6.
    std::string key(6, '\0');
    auto r = record(kDiario, {{"DIATOT", "1234567.00"}});
    // Even without decimals 1234567 has seven digits, so the result is false rather than an
    // exception, and the key is filled with nines.
    EXPECT_FALSE(e.evaluate(r, reinterpret_cast<std::uint8_t*>(key.data())));
    EXPECT_EQ(key, "999999");
    r = record(kDiario, {{"DIATOT", "12.50"}});
    EXPECT_TRUE(e.evaluate(r, reinterpret_cast<std::uint8_t*>(key.data())));
    EXPECT_EQ(key, " 12.50");
}

TEST(KeyExpr, UpperCoversWindows1252Letters) {
    auto e = KeyExpr::compile("UPPER(dianom)", kDiario);
    // The literals are split because a hex escape would otherwise take in the letter a that
    // follows it. \xDF and \xF7 must come out unchanged, as sharp s has no capital in this code
    // page and the division sign is no letter, though it lies among the small letters; \xFF and
    // \x9A have capitals outside the usual distance of 0x20.
    auto r = record(kDiario, {{"DIANOM",
                               "\xF1"
                               "and\xFA ma\xDF \xFF\x9A\xF7 x"}});
    std::string key = e.evaluate(r);
    EXPECT_EQ(key.substr(0, 15),
              "\xD1"
              "AND\xDA MA\xDF \x9F\x8A\xF7 X");
    // Changing case keeps one byte per character, so the field's 30 bytes remain.
    EXPECT_EQ(key.size(), 30u);
}

// Positions count from 1 over the joined text "abcdef", not within one field, so SUBSTR from 2 for
// 3 takes "b" from the first field and "cd" from the second.
TEST(KeyExpr, SlicesWorkAcrossConcatenation) {
    auto r = record(kDiario, {{"DIATIP", "ab"}, {"DIAPTEM", "cdef"}, {"DIANRO", "12345"}});
    const std::pair<const char*, const char*> cases[] = {
        {"SUBSTR(diatip+diaptem,2,3)", "bcd"},
        {"SUBSTR(diatip+diaptem,4)", "def"},
        {"SUBSTR(diaptem,2,99)", "def"},  // clipped to the text
        {"LEFT(diatip+diaptem,3)", "abc"},
        {"RIGHT(diatip+diaptem,5)", "bcdef"},
        {"RIGHT(diatip,9)", "ab"},
        {"UPPER(LEFT(diaptem,2))+RIGHT(STR(dianro,8),3)", "CD345"},
        {"SUBSTR(UPPER(diatip+diaptem),2,2)", "BC"},
    };
    for (const auto& [text, want] : cases) {
        auto e = KeyExpr::compile(text, kDiario);
        EXPECT_EQ(e.evaluate(r), want) << text;
        // The length is fixed at compile time with the clipping already applied: RIGHT(diatip,9)
        // counts as 2, not 9.
        EXPECT_EQ(e.keyLength(), static_cast<int>(std::string(want).size())) << text;
    }
}

// Each refusal must carry the InvalidArgument code, its own reason and a position. Names appear in
// capitals in the messages, however they were typed.
TEST(KeyExpr, BadTextIsRefusedWithItsReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "expected a field"},
        {"diatip+", "expected a field"},
        {"nofield", "no field NOFIELD"},
        {"diafec", "needs DTOS()"},
        {"diatip+dianro", "needs STR()"},
        {"STR(diatip,8)", "STR() takes a numeric field"},
        {"DTOS(diatip)", "DTOS() takes a date field"},
        {"STR(dianro,0)", "width must be 1 to 40"},
        {"STR(dianro,8,8)", "decimals must be below the width"},
        {"SUBSTR(diatip,3)", "start must be 1 to 2"},
        {"SUBSTR(diatip,1,0)", "length must be at least 1"},
        {"LEFT(diatip,0)", "length must be at least 1"},
        {"FOO(diatip)", "unknown function FOO()"},
        {"diatip diaptem", "unexpected 'DIAPTEM'"},
        {"diatip+'x'", "unexpected character"},
        {"UPPER(diatip", "expected ')'"},
        {"diaok", "cannot be part of a key"},
        {"diamemo", "cannot be part of a key"},
        {"STR(dianro,12345678)", "number too large"},
    };
    for (const auto& [text, reason] : cases) {
        try {
            KeyExpr::compile(text, kDiario);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const TableError& e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << text;
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos)
                << text << " -> " << e.what();
            EXPECT_NE(std::string(e.what()).find("position"), std::string::npos) << e.what();
        }
    }
}

// The limit is 240 bytes: 200 + 41 is one too many, and cutting B to 40 lands exactly on it.
TEST(KeyExpr, KeyTooLongIsRefused) {
    auto fields = layout({{"A", FieldType::Character, 200, 0}, {"B", FieldType::Character, 41, 0}});
    EXPECT_THROW(KeyExpr::compile("A+B", fields), TableError);
    EXPECT_EQ(KeyExpr::compile("A+LEFT(B,40)", fields).keyLength(), 240);
}

TEST(KeyExpr, ShortRecordIsRefused) {
    auto e = KeyExpr::compile("diatip+diaptem", kDiario);
    // Only the fields used count: DIAPTEM starts at 11 and is 4 long, so 15 bytes are enough
    // although a full record has 78. With 14 its last byte is missing.
    EXPECT_EQ(e.requiredRecordLength(), 15);
    std::vector<std::uint8_t> shortRecord(14, ' ');
    EXPECT_THROW(e.evaluate(shortRecord), TableError);
    std::vector<std::uint8_t> exact(15, 'z');
    EXPECT_EQ(e.evaluate(exact), "zzzzzz");
}

}  // namespace
}  // namespace korvex::table
