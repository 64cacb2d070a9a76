#pragma once
// The values a report prints and a form hands to another: text, an exact
// decimal, a date, a logical. Plain C++ so that the pagination and its tests
// build without Qt.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvex::report {

// An exact decimal: `units` scaled by 10^decimals (123456 with 2 decimals is
// 1234.56). Sums of amounts stay exact to the cent.
struct Decimal {
    std::int64_t units = 0;
    int decimals = 0;

    static Decimal of(std::int64_t units, int decimals) { return Decimal{units, decimals}; }
    // Parses "-1234.56", "12", ".5"; nullopt for anything else or a value
    // that does not fit in 64 bits.
    static std::optional<Decimal> parse(std::string_view text);
    // The same value with `d` decimals; rounding half away from zero when
    // decimals are dropped.
    Decimal rescaled(int d) const;
    // Exact sum; the result has the larger number of decimals. Throws
    // std::overflow_error when it does not fit.
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b);
    // "1234.56" (point, no grouping), with exactly `decimals` decimals.
    std::string toString() const;
};

// Dates are kept as the table engine keeps them: "yyyymmdd", "" for the empty
// date (a valid value).
struct Date {
    std::string yyyymmdd;
    bool empty() const { return yyyymmdd.empty(); }
    friend bool operator==(const Date&, const Date&) = default;
};

bool isValidDate(int year, int month, int day);
// "dd/mm/yyyy" (the display format start-up sets) to a date. A text of only
// blanks, underscores and slashes is the empty date; an impossible date
// (31/02/2024), a two-digit year or stray characters give nullopt.
std::optional<Date> parseDisplayDate(std::string_view text);
// "dd/mm/yyyy", or "" for the empty date.
std::string formatDisplayDate(const Date& d);
// Builds a date from its parts; nullopt when it does not exist.
std::optional<Date> makeDate(int year, int month, int day);

class Value {
  public:
    enum class Kind { Null, Text, Number, Date, Logical };

    Value() = default;
    static Value text(std::string utf8) { return Value(std::move(utf8)); }
    static Value number(Decimal d) { return Value(d); }
    static Value date(Date d) { return Value(std::move(d)); }
    static Value logical(bool b) { return Value(b); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    // Throw std::logic_error when the value is of another kind.
    const std::string& asText() const;
    const Decimal& asNumber() const;
    const Date& asDate() const;
    bool asLogical() const;

    // How a report prints it: texts as they are, numbers with their decimals,
    // dates as dd/mm/yyyy, logicals as "S" / "N", null as "".
    std::string display() const;

    friend bool operator==(const Value& a, const Value& b) = default;

  private:
    explicit Value(std::string s) : v_(std::move(s)) {}
    explicit Value(Decimal d) : v_(d) {}
    explicit Value(Date d) : v_(std::move(d)) {}
    explicit Value(bool b) : v_(b) {}
    std::variant<std::monostate, std::string, Decimal, Date, bool> v_;
};

// Field and variable names compare without regard to case, as the legacy
// runtime compared them.
bool sameName(std::string_view a, std::string_view b);
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Texts are UTF-8 here; widths count characters, not bytes.
std::size_t displayWidth(std::string_view utf8);
// The first `width` characters of `utf8`.
std::string truncateToWidth(std::string_view utf8, std::size_t width);

}  // namespace korvex::report
