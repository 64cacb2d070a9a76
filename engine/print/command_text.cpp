/*
 * Builds the "|"-separated command text and the fixed-width strings that fill its fields.
 * Command::field appends one field per call, so the order of the calls is the order of the fields.
 */
#include "engine/print/command_text.h"

#include <algorithm>

namespace korvex::engine::print {

Command& Command::field(std::string_view value) {
    text_ += '|';
    std::string v(value);
    // Works on the copy, so the separator just appended survives; a stored "|" would otherwise
    // split the field and shift those after it.
    std::replace(v.begin(), v.end(), '|', ' ');
    text_ += v;
    return *this;
}

std::string fixed(const Decimal& value, int width, int decimals) {
    Decimal rounded = value.rescaled(decimals);
    std::string text = rounded.toString();
    for (int d = decimals; static_cast<int>(text.size()) > width && d > 0; --d) {
        Decimal fewer = rounded.rescaled(d - 1);
        // Stops at the first decimal that counts: in width 4, 12.50 becomes "12.5", while 12.55
        // stays "12.55".
        if (!(fewer == rounded))
            break;
        text = fewer.toString();
    }
    if (static_cast<int>(text.size()) < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

std::string trimmed(std::string_view s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string ltrimmed(std::string_view s) {
    auto b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string left(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n));
}

std::string leftPadded(std::string_view s, std::size_t n) {
    std::string out = left(s, n);
    out.resize(n, ' ');
    return out;
}

bool blankFirst(std::string_view s) {
    return s.empty() || s[0] == ' ';
}

}  // namespace korvex::engine::print
