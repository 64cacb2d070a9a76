/*
 * Pins down the small expression language of evaluateLine: literals in three quoting styles,
 * names, trimming and cutting functions that may be nested, and + to join texts. Names are
 * resolved by the lookup function passed in, here a fixed map, and a name it does not know makes
 * the whole expression fail. A refusal yields no value and leaves its reason in the string passed
 * last.
 */
#include "engine/core/line_expression.h"

#include <gtest/gtest.h>

#include <map>

namespace korvex::engine {
namespace {

std::optional<std::string> lookup(std::string_view name) {
    // Values are padded as table fields are, so a missing trim shows in the result. NOMB is known
    // but empty, which is not the same as an unknown name.
    static const std::map<std::string, std::string> values{
        {"WCLINOM", "PEREZ JUAN          "}, {"WCLIDOM", "  CALLE FALSA 123  "}, {"NOMB", ""}};
    std::string u(name);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = values.find(u);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

TEST(LineExpression, AcceptedForms) {
    struct Case {
        const char* expr;
        const char* result;
    };
    // Positions count from 1: in "PEREZ JUAN" the J is the seventh character, so
    // SUBSTR(wclinom,7,4) gives JUAN. A start past the end gives an empty text, not a refusal.
    const Case cases[] = {
        {"'CONSUMIDOR FINAL'", "CONSUMIDOR FINAL"},
        {"\"DOBLE\"", "DOBLE"},
        {"[CORCHETES]", "CORCHETES"},
        {"", ""},
        {"                         ", ""},
        {"'Sr. '+trim(wclinom)", "Sr. PEREZ JUAN"},
        {"ALLTRIM(wclidom)+'.'", "CALLE FALSA 123."},
        {"LTRIM(wclidom)", "CALLE FALSA 123  "},
        {"left(wclinom,5)", "PEREZ"},
        {"SUBSTR(wclinom,7,4)", "JUAN"},
        {"substr(wclinom, 7)", "JUAN          "},
        {"substr('ABC', 9, 2)", ""},
        {"'A' + 'B' + nomb + 'C'", "ABC"},
        {"left(trim(substr(wclinom,1,10)),3)", "PER"},
    };
    for (const Case& c : cases) {
        std::string why;
        auto v = evaluateLine(c.expr, lookup, &why);
        ASSERT_TRUE(v) << c.expr << ": " << why;
        EXPECT_EQ(*v, c.result) << c.expr;
    }
}

// Table text is never run: whatever is not one of the forms above is refused.
TEST(LineExpression, EverythingElseRefused) {
    // A valid beginning is not enough: the text after a complete trim(wclinom) still causes
    // refusal.
    const char* refused[] = {
        "EXECSCRIPT('QUIT')",
        "&macro",
        "wclinom + &x",
        "QUIT",  // a name, but no value of that name
        "1 + 1",
        "'unterminated",
        "trim(wclinom",
        "left(wclinom)",
        "left(wclinom, n)",
        "wclinom - 'x'",
        "wclinom 'x'",
        "FILETOSTR('/etc/passwd')",
        "trim(wclinom) ; DELETE FILE x",
        "'a'+",
    };
    for (const char* e : refused) {
        std::string why;
        EXPECT_FALSE(evaluateLine(e, lookup, &why)) << e;
        EXPECT_FALSE(why.empty()) << e;
    }
}

TEST(LineExpression, DeepNestingRefusedNotOverflowed) {
    std::string e;
    for (int i = 0; i < 40; ++i)
        e += "trim(";
    std::string why;
    EXPECT_FALSE(evaluateLine(e, lookup, &why));
}

}  // namespace
}  // namespace korvex::engine
