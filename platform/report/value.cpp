/*
 * Implements exact decimals, date checks and the tagged value behind report cells, along with
 * case-blind name comparison and UTF-8 width helpers. Decimals go through rescaled() to reach a
 * common scale before they are added, subtracted or compared, and a result outside 64 bits throws
 * instead of wrapping. Typed dates pass from parseDisplayDate to makeDate, which builds the stored
 * form only after isValidDate agrees. Value::display picks a format by kind and reads the content
 * through the checked accessors.
 */
#include "platform/report/value.h"

#include <cctype>
#include <limits>
#include <stdexcept>

namespace korvex::report {

namespace {

// The largest power of ten that fits in a signed 64-bit integer is 10^18, so pow10 stays exact up
// to this scale.
constexpr int kMaxDecimals = 18;

std::int64_t pow10(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

std::int64_t checkedMul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) {
        throw std::overflow_error("decimal value out of range");
    }
    return r;
}

std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) {
        throw std::overflow_error("decimal value out of range");
    }
    return r;
}

}  // namespace

// Gathers the digits into one integer and counts those after the point: "-0.05" gives -5 units
// with 2 decimals. Only spaces are trimmed, and trailing zeros count, so "1.50" keeps 2 decimals.
std::optional<Decimal> Decimal::parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t units = 0;
    int decimals = 0;
    bool point = false;
    bool digits = false;
    for (char c : text) {
        // Only the first point is taken here; a second one falls through to the digit test and is
        // refused.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Either step can overflow, and both are tested before the digit is accepted. Bad input
        // gives nullopt here, while arithmetic throws.
        if (__builtin_mul_overflow(units, 10, &units) ||
            __builtin_add_overflow(units, c - '0', &units)) {
            return std::nullopt;
        }
        digits = true;
        if (point) {
            if (++decimals > kMaxDecimals) {
                return std::nullopt;
            }
        }
    }
    // Refuses a lone "." but lets ".5" and "5." through.
    if (!digits) {
        return std::nullopt;
    }
    return Decimal{negative ? -units : units, decimals};
}

Decimal Decimal::rescaled(int d) const {
    if (d < 0 || d > kMaxDecimals) {
        throw std::invalid_argument("decimals out of range");
    }
    if (d == decimals) {
        return *this;
    }
    if (d > decimals) {
        // More decimals multiply the units, which may exceed 64 bits: 5 with 0 decimals becomes
        // 500 with 2.
        return Decimal{checkedMul(units, pow10(d - decimals)), d};
    }
    std::int64_t div = pow10(decimals - d);
    // Division truncates towards zero and the remainder keeps the sign of `units`, hence one test
    // for each sign. For -12345 from 3 to 2 decimals, q is -1234 and r is -5; twice r reaches -10,
    // so q becomes -1235.
    std::int64_t q = units / div;
    std::int64_t r = units % div;
    if (r * 2 >= div) {
        ++q;
    } else if (r * 2 <= -div) {
        --q;
    }
    return Decimal{q, d};
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    int d = std::max(a.decimals, b.decimals);
    return Decimal{checkedAdd(a.rescaled(d).units, b.rescaled(d).units), d};
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    int d = std::max(a.decimals, b.decimals);
    std::int64_t r;
    if (__builtin_sub_overflow(a.rescaled(d).units, b.rescaled(d).units, &r)) {
        throw std::overflow_error("decimal value out of range");
    }
    return Decimal{r, d};
}

// Compares amounts, not representations: 1.5 equals 1.50. Value's own equality relies on this for
// numbers.
bool operator==(const Decimal& a, const Decimal& b) {
    int d = std::max(a.decimals, b.decimals);
    return a.rescaled(d).units == b.rescaled(d).units;
}

std::string Decimal::toString() const {
    // Work on the magnitude as unsigned so that INT64_MIN prints too.
    bool negative = units < 0;
    std::uint64_t mag =
        negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string digits = std::to_string(mag);
    if (decimals > 0) {
        // Pads so that at least one digit stands before the point: 5 with 2 decimals becomes
        // "005", then "0.05".
        if (digits.size() <= static_cast<std::size_t>(decimals)) {
            digits.insert(0, decimals - digits.size() + 1, '0');
        }
        digits.insert(digits.size() - decimals, ".");
    }
    return negative ? "-" + digits : digits;
}

// The month is checked before it indexes the table of days, so the order of these tests matters.
bool isValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int max = kDays[month - 1];
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && leap) {
        max = 29;
    }
    return day <= max;
}

std::optional<Date> makeDate(int year, int month, int day) {
    if (!isValidDate(year, month, day)) {
        return std::nullopt;
    }
    char buf[16];
    // The ranges checked above guarantee exactly eight digits, the length formatDisplayDate looks
    // for.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
    return Date{buf};
}

std::optional<Date> parseDisplayDate(std::string_view text) {
    bool blank = true;
    for (char c : text) {
        if (c != ' ' && c != '_' && c != '/') {
            blank = false;
        }
    }
    // Decided before the length test, so that "" and an unfilled input mask both count as the
    // empty date.
    if (blank) {
        return Date{};
    }
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') {
        return std::nullopt;
    }
    // Reads a fixed run of digits; -1 marks a stray character and cannot be confused with a parsed
    // number, which is never negative.
    auto number = [&](std::size_t from, std::size_t len) -> int {
        int n = 0;
        for (std::size_t i = from; i < from + len; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return -1;
            }
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    int d = number(0, 2), m = number(3, 2), y = number(6, 4);
    if (d < 0 || m < 0 || y < 0) {
        return std::nullopt;
    }
    return makeDate(y, m, d);
}

std::string formatDisplayDate(const Date& d) {
    // Covers the empty date, and also keeps the substr calls below within the string.
    if (d.yyyymmdd.size() != 8) {
        return "";
    }
    const std::string& s = d.yyyymmdd;
    return s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4);
}

const std::string& Value::asText() const {
    // get_if yields null for another kind, so this accessor and the three after it throw
    // std::logic_error and not the variant's own exception.
    if (auto* p = std::get_if<std::string>(&v_)) {
        return *p;
    }
    throw std::logic_error("value is not a text");
}

const Decimal& Value::asNumber() const {
    if (auto* p = std::get_if<Decimal>(&v_)) {
        return *p;
    }
    throw std::logic_error("value is not a number");
}

const Date& Value::asDate() const {
    if (auto* p = std::get_if<Date>(&v_)) {
        return *p;
    }
    throw std::logic_error("value is not a date");
}

bool Value::asLogical() const {
    if (auto* p = std::get_if<bool>(&v_)) {
        return *p;
    }
    throw std::logic_error("value is not a logical");
}

std::string Value::display() const {
    // kind() is the variant's index cast to Kind, so the enumerators must stay in the order of the
    // variant's alternatives or values would print as the wrong kind.
    switch (kind()) {
        case Kind::Null:
            return "";
        case Kind::Text:
            return asText();
        case Kind::Number:
            return asNumber().toString();
        case Kind::Date:
            return formatDisplayDate(asDate());
        case Kind::Logical:
            return asLogical() ? "S" : "N";
    }
    return "";
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Orders by the first differing letter in lower case, then by length, so "COD" comes before
// "codigo". Two names are equivalent here exactly when sameName holds, which lets a sorted
// container use it for lookups.
bool NameLess::operator()(std::string_view a, std::string_view b) const {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() < b.size();
}

std::size_t displayWidth(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character; counting the others counts each
        // character once. A combining mark counts as a character of its own.
        if ((c & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

std::string truncateToWidth(std::string_view utf8, std::size_t width) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Cuts only where a new character starts, so the bytes of the last one kept stay
            // together. A text no longer than `width` is returned whole.
            if (chars == width) {
                return std::string(utf8.substr(0, i));
            }
            ++chars;
        }
    }
    return std::string(utf8);
}

}  // namespace korvex::report
