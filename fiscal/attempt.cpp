/*
 * Turns a reply field into a document number, with 0 for no number.
 */
#include "fiscal/attempt.h"

namespace korvex::fiscal {

std::int64_t documentNumber(std::string_view field) {
    const std::size_t b = field.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return 0;
    const std::size_t e = field.find_last_not_of(' ');
    std::int64_t n = 0;
    for (char c : field.substr(b, e - b + 1)) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
        // Tested after each digit, so n stays below 1000000000 and a long field cannot overflow
        // it.
        if (n > kMaxDocumentNumber)
            return 0;
    }
    return n;
}

}  // namespace korvex::fiscal
