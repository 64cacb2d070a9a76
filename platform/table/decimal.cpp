/*
 * Does decimal arithmetic on a 128-bit integer paired with a count of decimals. Text enters
 * through parse, and a double is first printed and sent the same way. Sums and comparisons bring
 * both operands to the larger scale by multiplying, which loses nothing. Lowering a scale,
 * shortening a long product and dividing share one rounding helper, so halves move away from zero
 * in each of them.
 */
#include "platform/table/decimal.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/table/errors.h"

namespace korvex::table {
namespace {

using Units = Decimal::Units;

[[noreturn]] void overflow() {
    throw TableError(ErrorCode::ValueDoesNotFit, "number too large");
}

void checkScale(int scale) {
    if (scale < 0 || scale > Decimal::kMaxScale)
        throw TableError(ErrorCode::InvalidArgument, "decimals out of range");
}

Units pow10(int n) {
    Units p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The builtin reports a product beyond 128 bits instead of running into undefined signed overflow.
Units mulChecked(Units a, Units b) {
    Units r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

Units addChecked(Units a, Units b) {
    Units r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

// Scales `u` up by 10^by.
Units up(Units u, int by) {
    return by == 0 ? u : mulChecked(u, pow10(by));
}

// Divides rounding half away from zero.
Units divRound(Units n, Units d) {
    Units q = n / d;
    Units r = n % d;
    if (r != 0) {
        // C++ division truncates toward zero and the remainder takes the sign of n, so magnitudes
        // are compared. Writing the test as absR >= absD - absR avoids doubling absR, which could
        // overflow. For -25 / 10, q is -2 and r is -5; 5 >= 5 holds, so q becomes -3.
        Units absR = r < 0 ? -r : r;
        Units absD = d < 0 ? -d : d;
        if (absR >= absD - absR)
            q += ((n < 0) != (d < 0)) ? -1 : 1;
    }
    return q;
}

}  // namespace

Decimal::Decimal(std::int64_t units, int scale) : units_(units), scale_(scale) {
    checkScale(scale);
}

// Out of line so that fromUnits, inline in the header, can throw without the header including
// errors.h.
void Decimal::badScale() {
    throw TableError(ErrorCode::InvalidArgument, "decimals out of range");
}

Decimal Decimal::fromDouble(double value, int scale) {
    checkScale(scale);
    if (!std::isfinite(value))
        throw TableError(ErrorCode::ValueDoesNotFit, "number is not finite");
    // Going through the value's decimal text at the 15 significant digits a
    // double carries keeps binary noise out: 2.675 rounds to 2.68, as written.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    // For 2.675 at scale 2, parse gives 2675 with scale 3, and rescaled turns that into 268 with
    // scale 2.
    if (auto parsed = parse(buf))
        return parsed->rescaled(scale);
    // Very large or very small values come out with an exponent.
    long double scaled = std::round(static_cast<long double>(value) * std::pow(10.0L, scale));
    // Converting a floating value outside the integer's range is undefined, so the limit sits well
    // below the 128-bit maximum of about 1.7e38.
    if (std::fabs(scaled) > 1e36L)
        overflow();
    return fromUnits(static_cast<Units>(scaled), scale);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    while (n > i && text[n - 1] == ' ')
        --n;
    if (i == n)
        return Decimal();
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    Units u = 0;
    int scale = 0;
    bool digits = false, point = false;
    // Most stored numbers have at most 18 digits: add them up in 64 bits.
    {
        std::uint64_t fast = 0;
        int count = 0;
        size_t j = i;
        // Eighteen digits cannot overflow 64 bits, and at most 18 decimals stay under kMaxScale,
        // so neither needs a check here. Leading zeros count as digits; the point does not.
        // "12.50" leaves fast at 1250 and scale at 2.
        for (; j < n && count < 18; ++j) {
            char c = text[j];
            if (c == '.') {
                if (point)
                    return std::nullopt;
                point = true;
                continue;
            }
            if (c < '0' || c > '9')
                return std::nullopt;
            fast = fast * 10 + static_cast<std::uint64_t>(c - '0');
            ++count;
            if (point)
                ++scale;
        }
        digits = count > 0;
        u = static_cast<Units>(fast);
        i = j;
    }
    // Carries on from the state the first loop left, now with checks on scale and overflow. Text
    // that is too long or too large gives nullopt, not an exception.
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        digits = true;
        if (point) {
            if (scale == kMaxScale)
                return std::nullopt;
            ++scale;
        }
        if (__builtin_mul_overflow(u, 10, &u) || __builtin_add_overflow(u, c - '0', &u))
            return std::nullopt;
    }
    // Refuses a lone sign or point, which pass the loops without a digit.
    if (!digits)
        return std::nullopt;
    // u was built from digits alone and is never negative, so negating it cannot overflow.
    return fromUnits(negative ? -u : u, scale);
}

Decimal Decimal::rescaled(int scale) const {
    checkScale(scale);
    if (scale == scale_)
        return *this;
    if (scale > scale_)
        return fromUnits(up(units_, scale - scale_), scale);
    // Fewer decimals: 12.55 to one decimal is 1255 / 10, rounded to 126, or 12.6.
    return fromUnits(divRound(units_, pow10(scale_ - scale)), scale);
}

double Decimal::toDouble() const {
    return static_cast<double>(static_cast<long double>(units_) / std::pow(10.0L, scale_));
}

std::int64_t Decimal::toInt64() const {
    Units whole = scale_ == 0 ? units_ : units_ / pow10(scale_);
    if (whole > std::numeric_limits<std::int64_t>::max() ||
        whole < std::numeric_limits<std::int64_t>::min())
        overflow();
    return static_cast<std::int64_t>(whole);
}

std::string Decimal::toString() const {
    bool negative = units_ < 0;
    // Work on the negative side so that the most negative value is handled too.
    Units u = negative ? units_ : -units_;
    std::string digits;
    while (u != 0) {
        // The remainder of a negative u lies between -9 and 0, so subtracting it from '0' gives
        // the digit. Digits are collected lowest first.
        digits.push_back(static_cast<char>('0' - static_cast<int>(u % 10)));
        u /= 10;
    }
    // Padding guarantees a digit before the point: -5 at scale 2 becomes "-0.05", and zero, which
    // yields no digits above, becomes "0.00".
    while (static_cast<int>(digits.size()) < scale_ + 1)
        digits.push_back('0');
    std::string out;
    if (negative)
        out.push_back('-');
    for (size_t k = digits.size(); k-- > 0;) {
        out.push_back(digits[k]);
        if (k == static_cast<size_t>(scale_) && scale_ > 0)
            out.push_back('.');
    }
    return out;
}

// operator+ comes here for unequal scales, and also when its inline sum overflowed; the
// equal-scale branch then repeats the addition to throw.
Decimal Decimal::addRescaled(const Decimal& a, const Decimal& b) {
    if (a.scale_ == b.scale_)
        return Decimal::fromUnits(addChecked(a.units_, b.units_), a.scale_);
    int s = std::max(a.scale_, b.scale_);
    return Decimal::fromUnits(addChecked(up(a.units_, s - a.scale_), up(b.units_, s - b.scale_)),
                              s);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    return a + (-b);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    int s = a.scale_ + b.scale_;
    if (s > Decimal::kMaxScale) {
        // Keep the result representable: round the product to the largest scale.
        Units p = mulChecked(a.units_, b.units_);
        return Decimal::fromUnits(divRound(p, pow10(s - Decimal::kMaxScale)), Decimal::kMaxScale);
    }
    return Decimal::fromUnits(mulChecked(a.units_, b.units_), s);
}

Decimal Decimal::operator-() const {
    // The most negative value has no positive counterpart in 128 bits. Subtraction negates its
    // right operand, so it meets this check too.
    if (units_ == std::numeric_limits<Units>::min())
        overflow();
    return fromUnits(-units_, scale_);
}

Decimal Decimal::divide(const Decimal& a, const Decimal& b, int scale) {
    checkScale(scale);
    if (b.units_ == 0)
        throw TableError(ErrorCode::InvalidArgument, "division by zero");
    // a/b = (ua / 10^sa) / (ub / 10^sb); scaled by 10^scale:
    // ua * 10^(scale + sb - sa) / ub.
    int e = scale + b.scale_ - a.scale_;
    Units n = a.units_, d = b.units_;
    // A negative exponent enlarges the divisor instead of shrinking the dividend, so rounding
    // happens once. For 1.0000 / 3 at scale 2, e is -2 and 10000 / 300 gives 33, or 0.33.
    if (e >= 0)
        n = up(n, e);
    else
        d = up(d, -e);
    return fromUnits(divRound(n, d), scale);
}

// Throws ValueDoesNotFit if an operand cannot be widened to the larger scale, so the comparison
// operators can throw as well.
int Decimal::compare(const Decimal& a, const Decimal& b) {
    int s = std::max(a.scale_, b.scale_);
    Units x = up(a.units_, s - a.scale_);
    Units y = up(b.units_, s - b.scale_);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace korvex::table
