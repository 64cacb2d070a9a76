#include "invoicing/core/printing/command_text.h"

#include <algorithm>

#include "platform/table/errors.h"

namespace korvex::invoicing::printing {

std::string widthFormat(const Decimal& v, int width, int decimals) {
    for (int d = decimals; d >= 0; --d) {
        std::string s = v.rescaled(d).toString();
        if (static_cast<int>(s.size()) <= width)
            return std::string(width - s.size(), ' ') + s;
    }
    throw table::TableError(
        table::ErrorCode::ValueDoesNotFit,
        v.toString() + " does not fit in " + std::to_string(width) + " characters");
}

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
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string cut(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n));
}

std::string padCut(std::string_view s, std::size_t n) {
    std::string out = cut(s, n);
    out.resize(n, ' ');
    return out;
}

}  // namespace korvex::invoicing::printing
