#pragma once
// An exact decimal number: a scaled integer and its count of decimals. Amounts
// are kept this way so that a column of prices adds up to the cent; doubles are
// offered beside it only for figures that are never stored back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::table {

class Decimal {
  public:
    // 128 bits hold the widest numeric field (20 digits) with room for sums.
    using Units = __int128;
    static constexpr int kMaxScale = 30;

    Decimal() = default;
    // `units` scaled by 10^scale: Decimal(1250, 2) is 12.50.
    Decimal(std::int64_t units, int scale);
    static Decimal fromUnits(Units units, int scale) {
        if (scale < 0 || scale > kMaxScale)
            badScale();
        Decimal d;
        d.units_ = units;
        d.scale_ = scale;
        return d;
    }
    static Decimal fromInt(std::int64_t value) { return Decimal(value, 0); }
    // Rounds half away from zero to `scale` decimals.
    static Decimal fromDouble(double value, int scale);
    // "-12.50", "  7", ".5", "+3." (blanks around are ignored; no exponent).
    // An empty or blank text is zero. Anything else: nullopt.
    static std::optional<Decimal> parse(std::string_view text);

    Units units() const { return units_; }
    int scale() const { return scale_; }
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    // The same value with `scale` decimals, rounded half away from zero.
    Decimal rescaled(int scale) const;
    double toDouble() const;
    // Whole part, truncated toward zero. Throws ValueDoesNotFit beyond int64.
    std::int64_t toInt64() const;
    // Plain text with exactly scale() decimals: "-12.50", "0.05", "7".
    std::string toString() const;

    // Exact arithmetic; the result has the larger scale (sum of scales for *).
    // Overflow throws TableError(ValueDoesNotFit).
    friend Decimal operator+(const Decimal& a, const Decimal& b) {
        // Inline for the sums of a scan, nearly all of one field's decimals.
        Decimal sum;
        if (a.scale_ == b.scale_ && !__builtin_add_overflow(a.units_, b.units_, &sum.units_)) {
            sum.scale_ = a.scale_;
            return sum;
        }
        return addRescaled(a, b);
    }
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
    // a / b rounded half away from zero to `scale` decimals; b must not be zero.
    static Decimal divide(const Decimal& a, const Decimal& b, int scale);

    // Compares values, not representations: 1.50 == 1.5.
    static int compare(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend bool operator<(const Decimal& a, const Decimal& b) { return compare(a, b) < 0; }
    friend bool operator>(const Decimal& a, const Decimal& b) { return compare(a, b) > 0; }
    friend bool operator<=(const Decimal& a, const Decimal& b) { return compare(a, b) <= 0; }
    friend bool operator>=(const Decimal& a, const Decimal& b) { return compare(a, b) >= 0; }

  private:
    [[noreturn]] static void badScale();
    static Decimal addRescaled(const Decimal& a, const Decimal& b);
    Units units_ = 0;
    int scale_ = 0;
};

}  // namespace korvex::table
