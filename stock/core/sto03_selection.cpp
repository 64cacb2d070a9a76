/*
 * Selects STOCK rows by a range of laboratory codes and sorts them. selectPstock gives selectFrom
 * a test for each row, then passes the rows kept to orderBy.
 */
#include "stock/core/sto03_selection.h"

#include <string_view>

namespace korvex::stock {

namespace {

constexpr std::size_t kLaboraWidth = 3;

std::string padded(std::string_view code) {
    std::string s(code.substr(0, kLaboraWidth));
    s.resize(kLaboraWidth, ' ');
    return s;
}

}  // namespace

table::Result selectPstock(table::Table& stock, const Sto03Inputs& in) {
    const std::string from = padded(in.labd);
    // Decided on `labh` itself, because once padded an empty bound is three blanks and would shut
    // out ordinary codes such as "ABC".
    const bool bounded = !table::trimRight(in.labh).empty();
    const std::string to = padded(in.labh);
    const table::Decimal zero;
    table::Result rows = table::selectFrom(stock, [&](const table::Record& r) {
        const std::string labora = padded(r.raw("LABORA"));
        if (labora < from || (bounded && labora > to))
            return false;
        if (r.raw("BAJAS") != std::string_view("0"))
            return false;
        return !in.withStockOnly || r.getDecimal("STOACT") > zero;
    });
    return table::orderBy(rows, {table::SortKey::column("LABORA"), table::SortKey::column("NOMBRE"),
                                 table::SortKey::column("PRESENTA")});
}

}  // namespace korvex::stock
