/*
 * Reads a scan either as a short barcode or as a run of elements, each opened by a two-digit
 * prefix. ingmatrix trims blanks, takes up to 13 characters as a barcode without checking them,
 * and otherwise walks the text with s holding the part still unread. It stores elements 01, 10, 17
 * and 21 and steps over others by skippedLength or up to the next separator. A wanted element that
 * is repeated or malformed refuses the whole scan, as does a missing 01.
 */
#include "purchasing/core/datamatrix.h"

#include <cstdio>
#include <optional>

namespace korvex::purchasing {

namespace {

constexpr std::size_t kBarcodeMax = 13;
constexpr std::size_t kVariableMax = 20;  // AIs 10 and 21

// An empty text is not a number, so it gives false.
bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Characters after the two-digit prefix of an element the reader skips;
// nullopt: up to the next group separator.
std::optional<std::size_t> skippedLength(int prefix) {
    if (prefix == 0)
        return 18;
    if (prefix == 2 || prefix == 3)
        return 14;
    if (prefix == 4)
        return 16;
    if ((prefix >= 11 && prefix <= 16) || prefix == 18 || prefix == 19)
        return 6;
    if (prefix == 20)
        return 2;
    // These prefixes have four digits in full: the two still unread and a six-digit value make 8.
    if (prefix >= 31 && prefix <= 36)
        return 8;
    if (prefix == 41)
        return 14;
    return std::nullopt;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// YYMMDD as yyyymmdd; day 00 is the month's last day; empty when impossible.
std::string expiry(std::string_view yymmdd) {
    // Six digits are required; the caller checks them through fixed before calling.
    const int yy = (yymmdd[0] - '0') * 10 + (yymmdd[1] - '0');
    const int mm = (yymmdd[2] - '0') * 10 + (yymmdd[3] - '0');
    int dd = (yymmdd[4] - '0') * 10 + (yymmdd[5] - '0');
    const int year = 2000 + yy;
    if (mm < 1 || mm > 12)
        return {};
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For 240200 the month is February 2024, a leap year, so last is 29 and day 00 gives 20240229.
    const int last = kDays[mm - 1] + (mm == 2 && leapYear(year) ? 1 : 0);
    if (dd == 0)
        dd = last;
    if (dd > last)
        return {};
    // Eight digits and the terminating null.
    char out[9];
    std::snprintf(out, sizeof out, "%04d%02d%02d", year, mm, dd);
    return out;
}

}  // namespace

ScanResult ingmatrix(std::string_view scan) {
    ScanResult r;
    std::string_view s = trimBlanks(scan);
    if (s.size() <= kBarcodeMax) {
        r.kind = ScanResult::Kind::Barcode;
        r.barcode = std::string(s);
        return r;
    }
    // At most one leading mark is removed. A shorter s is no problem, since substr stops at its
    // end.
    for (std::string_view mark : {"]d2", "]C1", "]Q3"}) {
        if (s.substr(0, mark.size()) == mark) {
            s.remove_prefix(mark.size());
            break;
        }
    }
    if (!s.empty() && s.front() == kGroupSeparator)
        s.remove_prefix(1);

    bool seen01 = false, seen17 = false, seen10 = false, seen21 = false;
    std::string vence;
    // Returns a fresh result, so values already stored in r do not reach the caller of a refused
    // scan.
    auto refuse = [] { return ScanResult{}; };
    while (!s.empty()) {
        if (s.front() == kGroupSeparator) {
            s.remove_prefix(1);  // between elements
            continue;
        }
        if (s.size() < 2 || !digits(s.substr(0, 2))) {
            // Not an element: skipped to the next separator, as an unknown one.
            const std::size_t gs = s.find(kGroupSeparator);
            // The separator itself stays and is removed by the next turn of the loop.
            s.remove_prefix(gs == std::string_view::npos ? s.size() : gs);
            continue;
        }
        const int prefix = (s[0] - '0') * 10 + (s[1] - '0');
        s.remove_prefix(2);
        // Tests everything before changing anything: a second occurrence, too few characters or a
        // non-digit leaves s and the target as they were.
        auto fixed = [&](std::size_t n, std::string& into, bool& seen) {
            if (seen || s.size() < n || !digits(s.substr(0, n)))
                return false;
            seen = true;
            into = std::string(s.substr(0, n));
            s.remove_prefix(n);
            return true;
        };
        auto variable = [&](std::string& into, bool& seen) {
            const std::size_t gs = s.find(kGroupSeparator);
            // Only a separator or the end of the scan closes the value. In 10ABC21XYZ without a
            // separator, the whole of ABC21XYZ becomes the lote.
            const std::size_t n = gs == std::string_view::npos ? s.size() : gs;
            if (seen || n == 0 || n > kVariableMax)
                return false;
            seen = true;
            into = std::string(s.substr(0, n));
            s.remove_prefix(n);
            return true;
        };
        bool ok = true;
        std::string yymmdd;
        switch (prefix) {
            case 1:
                ok = fixed(14, r.gtin, seen01);
                break;
            case 17:
                ok = fixed(6, yymmdd, seen17);
                // An impossible date gives an empty vence but does not refuse the scan.
                if (ok)
                    vence = expiry(yymmdd);
                break;
            case 10:
                ok = variable(r.lote, seen10);
                break;
            case 21:
                ok = variable(r.serie, seen21);
                break;
            default:
                if (std::optional<std::size_t> n = skippedLength(prefix)) {
                    // A fixed-length element needs no separator behind it, so the next prefix is
                    // read right after these characters. Too few of them refuse the scan.
                    ok = s.size() >= *n;
                    if (ok)
                        s.remove_prefix(*n);
                } else {
                    const std::size_t gs = s.find(kGroupSeparator);
                    s.remove_prefix(gs == std::string_view::npos ? s.size() : gs);
                }
        }
        if (!ok)
            return refuse();
    }
    if (!seen01)
        return refuse();
    r.kind = ScanResult::Kind::DataMatrix;
    // Drops the first of the 14 digits to get the 13-digit form: 01234567890123 becomes
    // 1234567890123.
    r.barcode = r.gtin.substr(1);
    r.vence = vence;
    return r;
}

}  // namespace korvex::purchasing
