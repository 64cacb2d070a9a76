/*
 * Converts number text to scaled integers, multiplies them and prints them again, without floating
 * point. The parsers turn text into micro-units, or into nothing when it is malformed. Products
 * and percentages are formed in 128 bits and brought to cents by roundDiv, which formatMicro also
 * uses to drop places.
 */
#include "tools/fiscalsim/amount.h"

#include <cstdio>
#include <cstdlib>

namespace korvex::fiscalsim {

namespace {

constexpr Micro kMicro = 1000000;

// Works on magnitudes and puts the sign back last, so halves move away from zero on both sides: -5
// / 10 becomes -((5 + 5) / 10) = -1.
std::int64_t roundDiv(__int128 num, __int128 den) {
    bool neg = (num < 0) != (den < 0);
    if (num < 0)
        num = -num;
    if (den < 0)
        den = -den;
    __int128 q = (num + den / 2) / den;
    return static_cast<std::int64_t>(neg ? -q : q);
}

}  // namespace

std::optional<Micro> parseImplied(std::string_view digits, int decimals) {
    // Eighteen digits still fit in 64 bits, so the loop below cannot overflow.
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    __int128 m = v;
    for (int i = decimals; i < 6; ++i)
        m *= 10;
    // Places beyond the sixth are cut off, not rounded.
    for (int i = 6; i < decimals; ++i)
        m /= 10;
    return static_cast<Micro>(m);
}

std::optional<Micro> parsePointed(std::string_view t) {
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    bool neg = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        neg = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty())
        return std::nullopt;
    std::int64_t whole = 0;
    Micro frac = 0;
    int fracDigits = 0;
    bool point = false, any = false;
    for (char c : t) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        any = true;
        if (!point) {
            // Tested before the multiplication: whole stays near 10^12 at most, and times kMicro
            // that still fits in 64 bits.
            if (whole > 100000000000LL)
                return std::nullopt;
            whole = whole * 10 + (c - '0');
        } else if (fracDigits < 6) {
            frac = frac * 10 + (c - '0');
            ++fracDigits;
        }
    }
    // "5." and ".5" pass, but a lone "." or sign has no digit and is refused.
    if (!any)
        return std::nullopt;
    // "3.75" leaves frac at 75 after two digits; four more zeros make it 750000.
    for (int i = fracDigits; i < 6; ++i)
        frac *= 10;
    Micro m = whole * kMicro + frac;
    return neg ? -m : m;
}

std::optional<long> parseInt(std::string_view t) {
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    if (t.empty() || t.size() > 12)
        return std::nullopt;
    long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

Cents productCents(Micro q, Micro p) {
    return roundDiv(static_cast<__int128>(q) * p, static_cast<__int128>(kMicro) * 10000);
}

Cents percentOf(Cents value, Micro ratePercent) {
    return roundDiv(static_cast<__int128>(value) * ratePercent,
                    static_cast<__int128>(kMicro) * 100);
}

Cents microToCents(Micro m) {
    return roundDiv(m, 10000);
}

std::string formatMicro(Micro m, int decimals) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 6)
        decimals = 6;
    std::int64_t scale = 1;
    for (int i = 0; i < 6 - decimals; ++i)
        scale *= 10;
    // Rounding comes before the split so that a carry reaches the whole part: 1996000 at two
    // places becomes 200, then "2.00".
    std::int64_t v = roundDiv(m, scale);
    std::int64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    // The sign is kept apart because -50 / 100 is 0 and would lose it.
    bool neg = v < 0;
    if (neg)
        v = -v;
    std::string out = neg ? "-" : "";
    out += std::to_string(v / unit);
    if (decimals > 0) {
        std::string frac = std::to_string(v % unit);
        out += '.' + std::string(static_cast<std::size_t>(decimals) - frac.size(), '0') + frac;
    }
    return out;
}

std::string formatCents(Cents c) {
    return formatMicro(c * 10000, 2);
}

}  // namespace korvex::fiscalsim
