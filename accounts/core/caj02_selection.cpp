/*
 * Turns list codes into voucher types and builds the cash listings for those types. Each select
 * function pairs a title with a test on the header's type or state and hands the test to
 * byCashDate. That helper adds the period test and the sort, so a change to the date rule there
 * reaches both listings. The two code converters supply the values that the type switches read.
 */
#include "accounts/core/caj02_selection.h"

#include <stdexcept>

namespace korvex::accounts {

Caj02mType caj02mType(std::string_view code) {
    // The length test keeps an empty code from being indexed and refuses longer ones such as "TT".
    // Case counts: "t" throws.
    if (code.size() == 1) {
        switch (code[0]) {
            case 'F':
                return Caj02mType::Fiscal;
            case 'T':
                return Caj02mType::Todo;
            case '0':
                return Caj02mType::EstadoX0;
            case 'I':
                return Caj02mType::EstadoXI;
        }
    }
    throw std::invalid_argument("frm_caj02m: no voucher type of code '" + std::string(code) + "'");
}

Caj02Type caj02Type(std::string_view code) {
    if (code.size() == 1) {
        switch (code[0]) {
            case 'T':
                return Caj02Type::Todos;
            case 'A':
                return Caj02Type::Anulados;
            case 'K':
                return Caj02Type::Tickets;
        }
    }
    throw std::invalid_argument("frm_caj02: no voucher type of code '" + std::string(code) + "'");
}

namespace {

// The headers of the period passing `kind`, in cash-date order.
table::Result byCashDate(table::Table& diario, const Period& period,
                         const std::function<bool(const table::Record&)>& kind) {
    table::Result rows = table::selectFrom(diario, [&](const table::Record& r) {
        const std::string cash = r.getDate("DIAFECTUR");
        // A header without a cash date is refused before the period is asked, so it stays out
        // whatever the period's ends are. The type test runs last, only for headers inside the
        // period.
        return !cash.empty() && period.holds(cash) && kind(r);
    });
    // Headers of one date must keep their stored order, so this relies on the sort not moving rows
    // with equal keys.
    return table::orderBy(rows, {table::SortKey::column("DIAFECTUR")});
}

}  // namespace

CashListing selectCaj02m(table::Table& diario, const Caj02mInputs& in) {
    auto tip = [](const table::Record& r) { return r.raw("DIATIP"); };
    switch (in.type) {
        case Caj02mType::Fiscal:
            return {byCashDate(
                        diario, in.cashDates,
                        [&](const table::Record& r) { return tip(r) == "04" || tip(r) == "11"; }),
                    "LISTADO FISCAL"};
        case Caj02mType::Todo:
            // Every type passes, but the date tests in byCashDate still apply.
            return {byCashDate(diario, in.cashDates, [](const table::Record&) { return true; }),
                    "LISTADO TOTAL "};
        case Caj02mType::EstadoX0:
            return {byCashDate(diario, in.cashDates,
                               [&](const table::Record& r) { return tip(r) == "0X"; }),
                    "LISTADO PENDIENTES"};
        case Caj02mType::EstadoXI:
            return {byCashDate(diario, in.cashDates,
                               [&](const table::Record& r) { return tip(r) == "0I"; }),
                    "LISTADO ESTADO 2"};
    }
    // Reached only when the type holds a value outside the enumeration; it throws instead of
    // returning an untitled or empty listing.
    throw std::invalid_argument("frm_caj02m: unknown voucher type");
}

CashListing selectCaj02(table::Table& diario, const Caj02Inputs& in) {
    switch (in.type) {
        case Caj02Type::Todos:
            return {byCashDate(diario, in.cashDates, [](const table::Record&) { return true; }),
                    "LISTADO TOTAL "};
        case Caj02Type::Anulados:
            // The state is tested and the type is not, so a "04" header with state "A" is listed
            // here and under Tickets too.
            return {byCashDate(diario, in.cashDates,
                               [](const table::Record& r) { return r.raw("DIATEST") == "A"; }),
                    "LISTADO ANULADOS"};
        case Caj02Type::Tickets:
            return {byCashDate(diario, in.cashDates,
                               [](const table::Record& r) { return r.raw("DIATIP") == "04"; }),
                    "LISTADO SOLO TICKETS"};
    }
    throw std::invalid_argument("frm_caj02: unknown voucher type");
}

}  // namespace korvex::accounts
