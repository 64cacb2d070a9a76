#include "fiscal/command_text.h"

#include <algorithm>

namespace korvex::fiscal {

Command& Command::field(std::string_view value) {
    text_ += '|';
    text_ += fieldText(value);
    return *this;
}

std::string fieldText(std::string_view stored) {
    std::string out(stored);
    std::replace(out.begin(), out.end(), '|', ' ');
    return out;
}

namespace {

bool tooWide(const std::string& s, int width) {
    return static_cast<int>(s.size()) > width;
}

}  // namespace

std::string numberText(const Decimal& v, int width, int decimals, TooWide mode) {
    const Decimal exact = v.rescaled(decimals);
    std::string s = exact.toString();
    for (int d = decimals - 1; d >= 0 && tooWide(s, width); --d) {
        // Rounded from the value itself, not from `exact`, so that a number
        // is rounded once (1.245 to one decimal is 1.2, not 1.3).
        const Decimal shorter = mode == TooWide::RoundToFit ? v.rescaled(d) : exact.rescaled(d);
        // A dropped digit that is not zero prints another sum than the one
        // booked: only the descriptive form gives it up.
        if (mode != TooWide::RoundToFit && Decimal::compare(shorter, exact) != 0)
            break;
        s = shorter.toString();
    }
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string quantityFormat(const Decimal& v) {
    return trimmed(growingFormat(v, 4, 3));
}

std::string amountFormat(const Decimal& v) {
    return trimmed(growingFormat(v, 9, 2));
}

std::string trimmed(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string ltrimmed(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string cut(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n));
}

std::string padCut(std::string_view s, std::size_t n) {
    std::string out = cut(s, n);
    out.resize(n, ' ');
    return out;
}

bool blankFirst(std::string_view s) {
    return s.empty() || s[0] == ' ';
}

}  // namespace korvex::fiscal
