/*
 * Converts between UTF-8 and two single-byte code pages. Bytes below 0x80 pass through in both
 * directions; the upper 128 go through a table per page. Towards UTF-8 the table is indexed by the
 * byte; towards the page each sequence is decoded and looked up in a copy of the table sorted by
 * Unicode value. The sorted copies are built on first use and then shared.
 */
#include "platform/os/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace korvex::os {
namespace {

// Upper halves of the two pages (the lower halves are ASCII), byte-exact.
// Windows-1252. The five bytes the page leaves undefined (81, 8D, 8F, 90, 9D)
// stand for the C1 controls of the same value, so every byte survives a round trip.
constexpr std::array<char16_t, 128> kCp1252High = {{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
}};

// DOS 850 (multilingual Latin 1).
constexpr std::array<char16_t, 128> kCp850High = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
}};

// Cuts the value into groups of six bits from the low end; the lead byte takes what is left, and
// its top bits tell the length. U+20AC gives 2, 0x02 and 0x2C, so the bytes are E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(std::string_view bytes, const std::array<char16_t, 128>& high) {
    std::string out;
    // An estimate, not a limit: an upper-half byte becomes two or three bytes.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            appendUtf8(out, high[b - 0x80]);
    }
    return out;
}

// Unicode value -> byte for the upper half, sorted by value for a binary search.
using Reverse = std::array<std::pair<char16_t, unsigned char>, 128>;

// Pairs each value with its byte, 0x80 plus the index. Pairs sort by their first member, the
// Unicode value, and the binary search in fromUtf8 depends on that order.
Reverse makeReverse(const std::array<char16_t, 128>& high) {
    Reverse r{};
    for (std::size_t i = 0; i < high.size(); ++i)
        r[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(r.begin(), r.end());
    return r;
}

// Decodes one UTF-8 sequence at `pos`, advancing it. Returns false for an
// invalid sequence (overlong, surrogate, beyond U+10FFFF, truncated), having
// skipped its longest invalid prefix so that decoding resynchronises.
bool decodeUtf8(std::string_view s, std::size_t& pos, char32_t& out) {
    // Needs pos < s.size(). On failure out is left untouched, but pos has still moved by at least
    // one byte, so the caller's loop ends.
    auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        out = b0;
        ++pos;
        return true;
    }
    int len;
    char32_t c;
    char32_t min;
    // C0 and C1 could only start overlong forms, and F5 and up values beyond U+10FFFF; they fall
    // to the last branch with stray continuation bytes (80 to BF) and cost one byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return false;
    }
    std::size_t i = 1;
    for (; i < static_cast<std::size_t>(len); ++i) {
        if (pos + i >= s.size())
            break;
        auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            break;
        c = (c << 6) | (b & 0x3F);
    }
    // The byte that broke the sequence is not consumed: for E2 82 41 the position moves by two,
    // and 41 is decoded next as 'A'.
    if (i < static_cast<std::size_t>(len)) {
        pos += i;
        return false;
    }
    pos += len;
    // Complete sequences can still carry a forbidden value: E0 80 80 decodes to 0, below its min
    // of 0x800, and ED A0 80 to the surrogate D800. Their bytes are already skipped, so each
    // sequence gives one replacement.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    out = c;
    return true;
}

std::string fromUtf8(std::string_view utf8, const Reverse& reverse, char replacement) {
    std::string out;
    // Each sequence takes at least one byte and yields exactly one, so this is always enough.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c;
        if (!decodeUtf8(utf8, pos, c)) {
            out += replacement;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            auto it = std::lower_bound(reverse.begin(), reverse.end(), c,
                                       [](const auto& e, char32_t v) { return e.first < v; });
            // lower_bound gives the first entry not below c, which may be another character, so
            // equality is checked. U+20AC is found in Windows-1252 as 0x80 but is absent from DOS
            // 850 and becomes the replacement.
            if (it != reverse.end() && it->first == c)
                out += static_cast<char>(it->second);
            else
                out += replacement;
        }
    }
    return out;
}

const Reverse& cp1252Reverse() {
    // A function-local static is built once, on the first call, even when threads race for it.
    static const Reverse r = makeReverse(kCp1252High);
    return r;
}

const Reverse& cp850Reverse() {
    static const Reverse r = makeReverse(kCp850High);
    return r;
}

}  // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    return toUtf8(bytes, kCp1252High);
}

std::string cp850ToUtf8(std::string_view bytes) {
    // The caller must know which page a text is in: ñ is 0xA4 here but 0xF1 in Windows-1252.
    return toUtf8(bytes, kCp850High);
}

std::string utf8ToCp1252(std::string_view utf8, char replacement) {
    return fromUtf8(utf8, cp1252Reverse(), replacement);
}

std::string utf8ToCp850(std::string_view utf8, char replacement) {
    return fromUtf8(utf8, cp850Reverse(), replacement);
}

}  // namespace korvex::os
