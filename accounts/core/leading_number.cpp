/*
 * Reads the number at the front of a text in two steps: leadingNumberText cuts out its characters,
 * and leadingNumber reshapes them into what Decimal::parse accepts.
 */
#include "accounts/core/leading_number.h"

namespace korvex::accounts {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string leadingNumberText(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    std::string out;
    if (i < s.size() && s[i] == '-')
        out += s[i++];
    bool point = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            out += s[i];
        } else if (s[i] == '.' && !point) {
            // A second point ends the number: "1.2.3" gives "1.2".
            point = true;
            out += s[i];
        } else {
            break;
        }
    }
    return out;
}

std::optional<table::Decimal> leadingNumber(std::string_view s) {
    std::string t = leadingNumberText(s);
    bool digit = false;
    for (char c : t)
        digit = digit || isDigit(c);
    // Also guards the steps below, which need at least one character in `t`.
    if (!digit)
        return table::Decimal::fromUnits(0, 0);
    // "12." becomes "12", again for the parser.
    if (t.back() == '.')
        t.pop_back();
    // ".5" and "-.5": a zero before the point, as Decimal::parse wants one.
    const std::size_t sign = t.front() == '-' ? 1 : 0;
    if (t[sign] == '.')
        t = std::string(sign ? "-0" : "0") + t.substr(sign);
    return table::Decimal::parse(t);
}

}  // namespace korvex::accounts
