/*
 * Checks, formats and builds the parts of a voucher identity without touching any table.
 */
#include "invoicing/core/voucher.h"

#include <cstdio>
#include <stdexcept>

namespace korvex::invoicing {

// Checks sizes and range only; whether the type or the first character of the point is a known one
// is not looked at.
bool isWellFormed(const VoucherId& id) {
    return id.type.size() == kTypeWidth && id.point.size() == kPointWidth && id.number >= 1 &&
           id.number <= kMaxNumber;
}

std::string describe(const VoucherId& id) {
    char number[32];
    // Pads with zeros to eight digits but never cuts, so an out-of-range number still shows in
    // full.
    std::snprintf(number, sizeof number, "%08lld", static_cast<long long>(id.number));
    return id.type + " " + id.point + " " + number;
}

std::string makePoint(char first, int digit) {
    if (first != 'A' && first != 'B' && first != 'T' && first != '0')
        throw std::invalid_argument(std::string("no voucher point begins with '") + first + "'");
    if (digit < 0 || digit > 9)
        throw std::invalid_argument("point-of-sale " + std::to_string(digit) + " is not one digit");
    return std::string(1, first) + "00" + static_cast<char>('0' + digit);
}

char pointOfSale(std::string_view point) {
    // A point too short to have a fourth character gives a blank, which matches no digit.
    return point.size() >= 4 ? point[3] : ' ';
}

bool isSiteWithoutPrinter(std::string_view sigla) {
    // A code shorter than six characters is compared as it is and simply fails to match.
    return sigla.substr(0, 6) == "MATRIZ";
}

}  // namespace korvex::invoicing
