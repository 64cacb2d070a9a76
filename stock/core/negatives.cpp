/*
 * Picks the products with a negative pack or loose-unit counter, optionally of one laboratory,
 * then drops equal rows and sorts the rest.
 */
#include "stock/core/negatives.h"

#include "stock/core/log_join.h"

namespace korvex::stock {

table::Result selectTmpnegativ(table::Table& stock, const std::optional<std::string>& labora) {
    const std::vector<std::string> columns{"CODIGO", "NOMBRE", "PRESENTA", "LABORATOR",
                                           "STOACT", "STOFRA", "PRECIO"};
    for (const std::string& c : columns)
        fieldIndexOf(stock, c);
    const int stoact = fieldIndexOf(stock, "STOACT"), stofra = fieldIndexOf(stock, "STOFRA");
    // The -1 is never used as an index, because the filter reads this field only when a laboratory
    // was given.
    const int lab = labora ? fieldIndexOf(stock, "LABORA") : -1;
    const table::Decimal zero;
    table::Result rows = table::selectFrom(
        stock,
        [&](const table::Record& r) {
            if (labora && !table::textEquals(r.raw(lab), *labora))
                return false;
            // Strictly below zero, and either counter is enough: 5 packs with -1 loose units is
            // listed, 0 and 0 is not.
            return r.getDecimal(stoact) < zero || r.getDecimal(stofra) < zero;
        },
        columns);
    return table::orderBy(table::distinct(rows),
                          {table::SortKey::column("NOMBRE"), table::SortKey::column("PRESENTA")});
}

}  // namespace korvex::stock
