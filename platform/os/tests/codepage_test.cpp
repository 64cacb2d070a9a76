/*
 * Checks the conversions between UTF-8 and two single-byte code pages, in both directions. Checks
 * common to both pages loop over a table of function pointers; those that concern one page, or
 * mixed text, call its functions directly. Input the page cannot hold, or that is not valid UTF-8,
 * must come out as the replacement character and leave its neighbours intact.
 */
#include "platform/os/codepage.h"

#include <gtest/gtest.h>

#include <set>

namespace korvex::os {
namespace {

// A function pointer carries no default arguments, so calls through this table must pass the
// replacement character, while direct calls may leave it out and get '?'.
struct Page {
    const char* name;
    std::string (*toUtf8)(std::string_view);
    std::string (*fromUtf8)(std::string_view, char);
};

const Page kPages[] = {
    {"cp1252", &cp1252ToUtf8, &utf8ToCp1252},
    {"cp850", &cp850ToUtf8, &utf8ToCp850},
};

TEST(CodePageTest, EveryByteRoundTripsAndMapsToItsOwnCharacter) {
    for (const Page& page : kPages) {
        // A failed insert means two bytes gave the same character, and then the way back could
        // restore only one of them.
        std::set<std::string> seen;
        // The counter is an int because a char cannot reach 256 and the loop would never end.
        for (int b = 0; b < 256; ++b) {
            std::string byte(1, static_cast<char>(b));
            std::string utf8 = page.toUtf8(byte);
            EXPECT_TRUE(seen.insert(utf8).second) << page.name << " byte " << b;
            EXPECT_EQ(page.fromUtf8(utf8, '#'), byte) << page.name << " byte " << b;
            if (b < 0x80) {
                EXPECT_EQ(utf8, byte) << page.name << " byte " << b;
            }
        }
    }
}

TEST(CodePageTest, AWholeBlockOfBytesRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (const Page& page : kPages)
        EXPECT_EQ(page.fromUtf8(page.toUtf8(all), '#'), all) << page.name;
}

struct Letter {
    const char* utf8;
    int cp1252;  // -1: not in the page
    int cp850;
};

TEST(CodePageTest, KnownLetters) {
    const Letter letters[] = {
        {"ñ", 0xF1, 0xA4}, {"Ñ", 0xD1, 0xA5}, {"á", 0xE1, 0xA0}, {"é", 0xE9, 0x82},
        {"º", 0xBA, 0xA7}, {"ª", 0xAA, 0xA6}, {"ü", 0xFC, 0x81}, {"€", 0x80, -1},
        {"─", -1, 0xC4},   {"ƒ", 0x83, 0x9F},
    };
    for (const auto& l : letters) {
        for (const Page& page : kPages) {
            // The page is told by its function pointer, and whatever is not cp1252 reads the cp850
            // column: a third page in kPages would need a column and a branch here.
            int code = page.toUtf8 == &cp1252ToUtf8 ? l.cp1252 : l.cp850;
            if (code < 0) {
                EXPECT_EQ(page.fromUtf8(l.utf8, '?'), "?") << page.name << ' ' << l.utf8;
                continue;
            }
            std::string byte(1, static_cast<char>(code));
            EXPECT_EQ(page.toUtf8(byte), l.utf8) << page.name << ' ' << l.utf8;
            EXPECT_EQ(page.fromUtf8(l.utf8, '?'), byte) << page.name << ' ' << l.utf8;
        }
    }
}

TEST(CodePageTest, UndefinedWindows1252BytesStandForTheirC1Controls) {
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        // In UTF-8, U+0080 to U+00BF are 0xC2 followed by the code itself, so U+0081 is C2 81.
        std::string expected = {static_cast<char>(0xC2), static_cast<char>(b)};
        EXPECT_EQ(cp1252ToUtf8(std::string(1, static_cast<char>(b))), expected) << b;
    }
    // The other C1 controls have no place in Windows-1252 (their bytes are letters).
    EXPECT_EQ(utf8ToCp1252("\xC2\x80"), "?");
    // Byte 0x81 is "ü" in this page, so the control U+0081 has no byte to go to.
    EXPECT_EQ(utf8ToCp850("\xC2\x81"), "?");
}

TEST(CodePageTest, ConvertsMixedText) {
    // The literal is split after \xF1 because a hex escape takes in every hex digit that follows,
    // and the "a" of "Peña" is one.
    EXPECT_EQ(cp1252ToUtf8("Farmacia Pe\xF1"
                           "a N\xBA 3 \x80 12,50"),
              "Farmacia Peña Nº 3 € 12,50");
    EXPECT_EQ(utf8ToCp1252("Año Nº 1 — “x”"), "A\xF1o N\xBA 1 \x97 \x93x\x94");
    EXPECT_EQ(cp850ToUtf8("Se\xA4or N\xA7"), "Señor Nº");
    EXPECT_EQ(utf8ToCp850("Señor Nº"), "Se\xA4or N\xA7");
}

TEST(CodePageTest, UnmappableAndInvalidInputBecomesTheReplacement) {
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    // A sequence of the right shape costs one replacement however long it is: the four bytes F0 9F
    // 98 80 give a single "?". A cut sequence must not swallow what follows, so E2 82 z gives
    // "?z". NUL is an ordinary character, and its text needs the explicit length 3 or it would end
    // after "a".
    const Case cases[] = {
        {"a中b", "a?b"},                // not in the page
        {"a\xF0\x9F\x98\x80z", "a?z"},  // outside the BMP, not in the page
        {"a\x80z", "a?z"},              // lone continuation byte
        {"a\xC3", "a?"},                // truncated at the end
        {"a\xE2\x82z", "a?z"},          // truncated in the middle
        {"a\xC0\xAFz", "a??z"},         // overlong '/': both bytes invalid
        {"a\xE0\x80\xAFz", "a?z"},      // overlong three-byte form
        {"a\xED\xA0\x80z", "a?z"},      // UTF-16 surrogate
        {"a\xF4\x90\x80\x80z", "a?z"},  // beyond U+10FFFF
        {"a\xFFz", "a?z"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
        // The same expectation serves both pages, since what survives in these cases is plain
        // ASCII.
        EXPECT_EQ(utf8ToCp850(c.utf8), c.cp1252) << c.utf8;
    }
    EXPECT_EQ(utf8ToCp1252("x中", ' '), "x ");
}

}  // namespace
}  // namespace korvex::os
