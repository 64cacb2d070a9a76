/*
 * Formats numbers and stored texts for the fields of the printer commands. The number formats
 * share exactFormat, which shortens by dropping zeros and pads with blanks; widthFormat adds the
 * refusal of a number that is still too wide, and quantityFormat and amountFormat trim its padding
 * off.
 */
#include "invoicing/core/printing/command_text.h"

#include <algorithm>

#include "platform/table/errors.h"

namespace korvex::invoicing::printing {

namespace {

// `v` with `decimals` decimals, giving up only decimals that are zero while it
// is wider than `width`: a rounded amount would print another sum than the
// one booked.
std::string exactFormat(const Decimal& v, int width, int decimals) {
    const Decimal exact = v.rescaled(decimals);
    std::string s = exact.toString();
    // In width 4, 12.500 passes 12.50 and ends as 12.5; 1.125 would change with two decimals, so
    // it keeps its five characters.
    for (int d = decimals - 1; d >= 0 && static_cast<int>(s.size()) > width; --d) {
        const Decimal shorter = exact.rescaled(d);
        if (Decimal::compare(shorter, exact) != 0)
            break;
        s = shorter.toString();
    }
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

}  // namespace

std::string widthFormat(const Decimal& v, int width, int decimals) {
    std::string s = exactFormat(v, width, decimals);
    if (static_cast<int>(s.size()) > width)
        throw table::TableError(
            table::ErrorCode::ValueDoesNotFit,
            v.toString() + " does not fit in " + std::to_string(width) + " characters");
    return s;
}

std::string growingFormat(const Decimal& v, int width, int decimals) {
    return exactFormat(v, width, decimals);
}

// 1 starts as 1.000, five characters, and loses one zero; 1.125 can lose none and throws.
std::string quantityFormat(const Decimal& v) {
    return trimmed(widthFormat(v, 4, 3));
}

std::string amountFormat(const Decimal& v) {
    return trimmed(widthFormat(v, 9, 2));
}

std::string fieldText(std::string_view stored) {
    std::string out(stored);
    std::replace(out.begin(), out.end(), '|', ' ');
    return out;
}

std::string trimmed(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    // Cannot fail here, since a byte other than a blank was found above.
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string cut(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n));
}

std::string padCut(std::string_view s, std::size_t n) {
    // At most `n` bytes are left, so the resize can only add blanks.
    std::string out = cut(s, n);
    out.resize(n, ' ');
    return out;
}

}  // namespace korvex::invoicing::printing
