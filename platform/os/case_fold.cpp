/*
 * Folds single bytes through range tests and builds the string forms and comparisons on them, so
 * lengths never change and no locale takes part.
 */
#include "platform/os/case_fold.h"

#include <algorithm>
#include <cstdint>

namespace korvex::os {

char upperCp1252(char c) {
    // Unsigned, because char may be signed and bytes from 0x80 up would then fail the range tests
    // below.
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 0x20);
    // à..þ lie 0x20 above À..Þ, as in ASCII.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<char>(b - 0x20);
    // These four do not lie 0x20 above their capitals: 0x9A goes to 0x8A, but 0xFF to 0x9F.
    switch (b) {
        case 0x9A:
            return '\x8A';  // š
        case 0x9C:
            return '\x8C';  // œ
        case 0x9E:
            return '\x8E';  // ž
        case 0xFF:
            return '\x9F';  // ÿ
        default:
            return c;
    }
}

std::string upperCp1252(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out)
        c = upperCp1252(c);
    return out;
}

bool equalNoCaseCp1252(std::string_view a, std::string_view b) {
    // The four-iterator form returns false for texts of unequal length instead of reading past the
    // shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upperCp1252(x) == upperCp1252(y); });
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

bool equalNoCaseAscii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

}  // namespace korvex::os
