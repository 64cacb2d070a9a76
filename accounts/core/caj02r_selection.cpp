/*
 * Selects and sorts the rows of the delivery-note and quote listings from one table, telling the
 * two apart by kQuoteType alone, so that no row can meet both tests.
 */
#include "accounts/core/caj02r_selection.h"

namespace korvex::accounts {

CashListing selectRemitos(table::Table& diariore, const Period& cashDates) {
    table::Result rows = table::selectFrom(diariore, [&](const table::Record& r) {
        const std::string cash = r.getDate("DIAFECTUR");
        return r.raw("DIATIP") != kQuoteType && !cash.empty() && cashDates.holds(cash);
    });
    return {table::orderBy(rows, {table::SortKey::column("DIAFECTUR")}), "LISTADO TOTAL "};
}

CashListing selectCaj02pre(table::Table& diariore, const Caj02preInputs& in) {
    if (in.kind == QuoteListing::BySaleDate) {
        table::Result rows = table::selectFrom(diariore, [&](const table::Record& r) {
            const std::string sale = r.getDate("DIAFEC");
            return r.raw("DIATIP") == kQuoteType && !sale.empty() && in.dates.holds(sale);
        });
        return {table::orderBy(rows, {table::SortKey::column("DIAFEC")}), "LISTADO MENSUAL"};
    }
    const std::string_view number = table::trim(in.cashNumber);
    table::Result rows = table::selectFrom(diariore, [&](const table::Record& r) {
        // An empty cash date selects nothing; without this test it would equal the empty date of
        // quotes that have no cash.
        return r.raw("DIATIP") == kQuoteType && !in.dates.from.empty() &&
               r.getDate("DIAFECTUR") == in.dates.from && table::trim(r.raw("DIACAJNRO")) == number;
    });
    // The rows all share one cash date here, so the sort has no dates to put in order.
    return {table::orderBy(rows, {table::SortKey::column("DIAFECTUR")}), "LISTADO POR TURNOS"};
}

}  // namespace korvex::accounts
