// Command texts: splitting, the four accessors, and the dispatch.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "driver/common/driver.h"
#include "driver/common/testing/memory_port.h"

namespace korvex::driver {
namespace {

// Checks how a command text is cut at "|" into fields, how a field is read as text, byte, integer
// or double, and how the first field selects a handler. The accessors take the whole text and a
// field number, with the command name as field 0. The dispatch tests run a Driver for each family
// over a small table whose handler notes its text in a shared vector and returns field 1, so they
// see both which texts got through and what came back. SetUp empties that vector. A port must be
// open before a name is looked up, so those tests install a memory port first.
std::vector<std::string> split(Params& p, const char* text) {
    int count = -1;
    const char* const* starts = p.SplitParams(text, &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(starts[i]);
    return out;
}

// A separator ends a field, and what follows the last one counts only if it is not empty: "A|" is
// one field, "A||" is "A" and "". A text without any characters still gives one empty field.
TEST(SplitParams, CountsFieldsAsTheDispatchSeesThem) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"@FACTCIERRA|T|A|FINAL", {"@FACTCIERRA", "T", "A", "FINAL"}},
        {"", {""}},
        {"A||B", {"A", "", "B"}},
        {"A|", {"A"}},
        {"A||", {"A", ""}},
        {"|A", {"", "A"}},
        {"@X|A||C|", {"@X", "A", "", "C"}},
        {"|", {""}},
        {"||", {"", ""}},
    };
    Params p;
    for (const Case& c : cases)
        EXPECT_EQ(split(p, c.text), c.fields) << "text: " << c.text;
}

TEST(SplitParams, NoTextGivesNoFields) {
    Params p;
    // Starts at -1 so that the 0 expected below can come only from the call.
    int count = -1;
    EXPECT_EQ(p.SplitParams(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(Accessors, AbsentFieldsReadAsDelZeroAndZero) {
    Params p;
    const char* text = "@X|A||C|";
    // Field 2 is empty, 4 lies after the closing separator, 5 and 100 are past the end and -1 is
    // before the start. They read alike, so a handler cannot tell an empty field from a missing
    // one.
    for (int n : {2, 4, 5, 100, -1}) {
        EXPECT_STREQ(p.ParamString(text, n), "\x7F") << n;
        EXPECT_EQ(p.ParamByte(text, n), 0x7F) << n;
        EXPECT_EQ(p.ParamInt(text, n), 0) << n;
        EXPECT_EQ(p.ParamDouble(text, n), 0.0) << n;
    }
    EXPECT_STREQ(p.ParamString(text, 3), "C");
    EXPECT_STREQ(p.ParamString(nullptr, 0), "\x7F");
}

TEST(Accessors, ReadValidFieldsByTheirFirstByte) {
    // Only the first byte decides. The cases sit on both sides of the limits: 1F and 20, 7F and
    // 80, A3 and A4, DF and E0. The literal "\x1F" "A" is in two pieces because A is a hex digit
    // and would extend the escape.
    struct Case {
        std::string field;
        bool valid;
    } cases[] = {
        {"17", true},
        {" 12", true},
        {"\t12", false},
        {"\x1F"
         "A",
         false},
        {"\x7F", true},
        {"\xA4x", true},
        {"\xA5", true},
        {"\xE9t", true},
        {"\x80", false},
        {"\xA3", false},
        {"\xDF", false},
        {"\xE0", true},
        {"\xFF", true},
        {"~", true},
    };
    Params p;
    for (const Case& c : cases) {
        std::string text = "@C|" + c.field;
        // A field with a refused first byte reads exactly like an absent one.
        std::string expected = c.valid ? c.field : "\x7F";
        EXPECT_EQ(p.ParamString(text.c_str(), 1), expected) << c.field;
        // char may be signed, which would make 0xE9 negative, so the expected byte is cast before
        // comparing.
        EXPECT_EQ(p.ParamByte(text.c_str(), 1),
                  c.valid ? static_cast<std::uint8_t>(c.field[0]) : 0x7F);
    }
    // ParamByte gives the character code of the first byte, here 49, and not the number 17.
    EXPECT_EQ(p.ParamByte("@C|17", 1), '1');
    EXPECT_EQ(p.ParamInt("@C| 12", 1), 12);
    // Number parsing alone would skip the tab and give 12; the first-byte rule refuses the field
    // before that.
    EXPECT_EQ(p.ParamInt("@C|\t12", 1), 0);
    EXPECT_EQ(p.ParamInt("@C|-7x", 1), -7);
    // Numbers out of range stop at the int limits instead of wrapping. The lower limit is written
    // as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(p.ParamInt("@C|99999999999", 1), 2147483647);
    EXPECT_EQ(p.ParamInt("@C|-99999999999", 1), -2147483647 - 1);
    EXPECT_DOUBLE_EQ(p.ParamDouble("@C|1.50", 1), 1.5);
    EXPECT_DOUBLE_EQ(p.ParamDouble("@C| -3.75abc", 1), -3.75);
}

TEST(Accessors, DecimalPointHoldsUnderAHostLocaleWithADecimalComma) {
    // A host program may run with a locale whose decimal separator is ","; the
    // quantities and prices of a command text use "." all the same.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string it returned, so the name is copied before
    // the loop changes the locale.
    std::string saved = previous ? previous : "C";
    bool comma = false;
    for (const char* name : {"es_AR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = true;
            break;
        }
    Params p;
    // Parsing by the comma locale would stop at the point and give 2. This is an EXPECT, so a
    // failure still reaches the line that restores the locale.
    EXPECT_DOUBLE_EQ(p.ParamDouble("@PLI|Item|2.5", 2), 2.5);
    // The locale belongs to the whole process, so it is restored before the skip below leaves the
    // test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(Accessors, FieldTextStopsAtItsStorage) {
    Params p;
    std::string text = "@C|" + std::string(3000, 'x');
    // An overlong field is cut here, not treated as absent: 3000 characters go in and the first
    // 1023 come out.
    EXPECT_EQ(std::string(p.ParamString(text.c_str(), 1)), std::string(1023, 'x'));
}

// --- dispatch ---

std::vector<std::string> calls;

// Returning field 1 lets a test choose the result: "@CierreZ|-1" gives -1, and a text without that
// field gives 0.
int record(Driver& d, const char* text) {
    calls.push_back(text);
    return d.ParamInt(text, 1);
}

// The entry with a null name ends the table, so @HIDDEN after it is never found. @EMPTY has a name
// but no handler and counts as unknown.
const CommandEntry kTable[] = {
    {"@SINCRO", &record}, {"@CIERREZ", &record}, {"@EMPTY", nullptr},
    {nullptr, nullptr},   {"@HIDDEN", &record},
};

class Dispatch : public ::testing::TestWithParam<Family> {
  protected:
    void SetUp() override { calls.clear(); }
    Driver d{traitsFor(GetParam()), kTable, nullptr};
};

TEST_P(Dispatch, RefusesWithoutAPortBeforeLookingAtTheText) {
    int noPort = GetParam() == Family::Epson ? -1 : -2;
    for (const char* text : {"@SINCRO", "@NOSUCH", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(d.ProcessCommand(text), noPort);
    EXPECT_TRUE(calls.empty());
}

TEST_P(Dispatch, FindsNamesWithoutRegardToCaseAndWholeOnly) {
    // Installed before the open, so COM1 needs no device; line->written keeps what would have been
    // sent.
    auto line = testing::installMemoryPort(d.serial());
    ASSERT_GE(d.serial().openSerialPort("COM1", 9600), 0);
    int noText = GetParam() == Family::Epson ? -1 : -4;
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"@SINCRO", 0},   {"@sincro|0", 0},     {"@CierreZ|-1", -1},
        {" @SINCRO", -3}, {"@SINCRO2", -3},     {"@SINCR", -3},
        {"@EMPTY", -3},   {"@HIDDEN", -3},      {"", -3},
        {"|@SINCRO", -3}, {"@TICKECIERRA", -3}, {"@SINCROXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.ProcessCommand(c.text), c.result) << c.text;
    EXPECT_EQ(d.ProcessCommand(nullptr), noText);
    // The texts arrive whole and in their own case, and none of the refused ones reached the
    // handler.
    EXPECT_EQ(calls, (std::vector<std::string>{"@SINCRO", "@sincro|0", "@CierreZ|-1"}));
    EXPECT_TRUE(line->written.empty());
}

TEST_P(Dispatch, UnknownNameLeavesTheReplyAsItWas) {
    auto line = testing::installMemoryPort(d.serial());
    ASSERT_GE(d.serial().openSerialPort("COM1", 9600), 0);
    d.reply().setStatus(0x0080, 0x0600);
    // The literal is split after each escape because the digits and letters that follow would be
    // read as part of the hex number. Fields are parted by 1C and end at 03, so ABCD belongs to no
    // field.
    d.reply().setText(
        "0080\x1C"
        "0600\x1C"
        "1234\x03"
        "ABCD");
    EXPECT_EQ(d.ProcessCommand("@TICKECIERRA"), -3);
    // Room for 64 characters and the terminator.
    char field[65];
    EXPECT_EQ(d.reply().GetResultField(3, field, sizeof field), 0);
    EXPECT_STREQ(field, "1234");
    EXPECT_EQ(d.reply().printerStatus(), 0x0080);
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, Dispatch, ::testing::Values(Family::Epson, Family::Hasar),
                         [](const auto& info) {
                             return info.param == Family::Epson ? "Epson" : "Hasar";
                         });

}  // namespace
}  // namespace korvex::driver
