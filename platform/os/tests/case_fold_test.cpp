#include "platform/os/case_fold.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/os/codepage.h"

namespace korvex::os {
namespace {

// Every byte Windows-1252 folding changes, and to what; every other byte stays.
std::map<int, int> cp1252Capitals() {
    std::map<int, int> m;
    for (int c = 'a'; c <= 'z'; ++c)
        m[c] = c - 0x20;
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7)
            m[c] = c - 0x20;
    m[0x9A] = 0x8A;
    m[0x9C] = 0x8C;
    m[0x9E] = 0x8E;
    m[0xFF] = 0x9F;
    return m;
}

TEST(CaseFoldTest, Cp1252FoldsEveryLetterWithACapitalAndNothingElse) {
    const auto capitals = cp1252Capitals();
    for (int b = 0; b < 256; ++b) {
        auto it = capitals.find(b);
        const int want = it == capitals.end() ? b : it->second;
        EXPECT_EQ(static_cast<unsigned char>(upperCp1252(static_cast<char>(b))), want)
            << "byte " << b;
        // Folding a capital again changes nothing.
        EXPECT_EQ(upperCp1252(upperCp1252(static_cast<char>(b))), upperCp1252(static_cast<char>(b)))
            << "byte " << b;
    }
}

TEST(CaseFoldTest, Cp1252LettersOperatorsTypeFoldToTheirCapitals) {
    // Written in UTF-8 so that the table reads; folded as the stored bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"ñandú", "ÑANDÚ"},
        {"áéíóú", "ÁÉÍÓÚ"},
        {"pingüino", "PINGÜINO"},
        {"çàèìòù", "ÇÀÈÌÒÙ"},
        {"þ š œ ž ÿ", "Þ Š Œ Ž Ÿ"},
        // No capital of one byte: ß and µ stay, so do ÷, ª, º and ƒ.
        {"maß µg", "MAß µG"},
        {"1÷2 ª º ƒ", "1÷2 ª º ƒ"},
        {"YA EN MAYÚSCULAS Ñ", "YA EN MAYÚSCULAS Ñ"},
        {"", ""},
    };
    for (const auto& [lower, upper] : cases)
        EXPECT_EQ(cp1252ToUtf8(upperCp1252(utf8ToCp1252(lower))), upper) << lower;
}

TEST(CaseFoldTest, EqualNoCaseComparesWholeTexts) {
    EXPECT_TRUE(equalNoCaseCp1252(utf8ToCp1252("Peña"), utf8ToCp1252("PEÑA")));
    EXPECT_FALSE(equalNoCaseCp1252(utf8ToCp1252("Peña"), utf8ToCp1252("PENA")));
    EXPECT_FALSE(equalNoCaseCp1252("ab", "abc"));
    EXPECT_FALSE(equalNoCaseCp1252("abc", "ab"));
    EXPECT_TRUE(equalNoCaseAscii("Dianom", "DIANOM"));
    EXPECT_FALSE(equalNoCaseAscii("dia", "dian"));
    EXPECT_TRUE(equalNoCaseAscii("", ""));
}

TEST(CaseFoldTest, AsciiFoldingLeavesUtf8Whole) {
    // A UTF-8 text folded as Windows-1252 would lose its sequences (the lead
    // byte of "ú" is 0xC3, of "€" 0xE2); ASCII folding never touches them.
    EXPECT_EQ(upperAscii("año 5€ á"), "AñO 5€ á");
    EXPECT_NE(upperCp1252("5€"), "5€");
    for (int b = 0x80; b < 256; ++b) {
        EXPECT_EQ(upperAscii(static_cast<char>(b)), static_cast<char>(b)) << "byte " << b;
        EXPECT_EQ(lowerAscii(static_cast<char>(b)), static_cast<char>(b)) << "byte " << b;
    }
    EXPECT_EQ(lowerAscii('C'), 'c');
    EXPECT_EQ(lowerAscii('['), '[');
    EXPECT_EQ(upperAscii('`'), '`');
    EXPECT_EQ(upperAscii('{'), '{');
}

}  // namespace
}  // namespace korvex::os
