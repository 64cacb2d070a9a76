/*
 * Picks a tax number's digits by position and finds a buyer category's opening fields in a table.
 */
#include "fiscal/buyer.h"

#include <array>

#include "fiscal/command_text.h"

namespace korvex::fiscal {

std::string taxDigits(std::string_view cuit) {
    std::string out;
    // Zero-based places between the separators; the characters are not checked. "20-1234" has only
    // places 0 to 6, giving "20124".
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 10, 11, 12, 14})
        if (i < cuit.size())
            out += cuit[i];
    return trimmed(out);
}

namespace {

constexpr std::array<CategoryOpening, 4> kCategories{{
    {5, "12", "N", "CUIT"},
    {4, "17", "F", "DNI"},
    {6, "17", "M", "CUIT"},
    {3, "12", "E", "CUIT"},
}};

}  // namespace

std::optional<CategoryOpening> openingForCategory(int category) {
    for (const CategoryOpening& c : kCategories)
        if (c.category == category)
            return c;
    return std::nullopt;
}

}  // namespace korvex::fiscal
