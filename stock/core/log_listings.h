#pragma once
// The selections of the exception listings over the movement log, into their
// work tables: "Listado de Vencimientos" (sto_sto03v, `rvencido`), "Listado
// por NroFactura " (frm_lsto013, `lcritico`) and "Listado de Productos
// Anulados" (frm_critian, `critian1` and `critian2`). Each joins CRITICO to
// the first live STOCK row of its product (stock/core/log_join.h) and gives
// one row per log row, in the log's record order unless it says otherwise.
// Deleted rows of either table are not read. Dates are "yyyymmdd" or "" (the
// empty date), compared as texts; inputs are not checked: an empty date or a
// reversed period selects what matches, often nothing. No Qt.
#include <string>

#include "platform/table/decimal.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::stock {

struct Period {
    std::string fed;  // first day, included
    std::string feh;  // last day, included
};

// rvencido: nombre, presenta, laborator, stoact, cricod, criope, critip,
// crihor, crifec, criant, crican, criact, cripro, critem, crinro, criven.
// The movements of any type whose criven lies in the period (both dates
// empty: the movements without an expiry date), of products with closed
// packs or loose units in stock (stoact or stofra above 0).
table::Result selectRvencido(table::Table& critico, table::Table& stock, const Period& period);

struct Lsto013Inputs {
    std::string fecha;    // crifec, "yyyymmdd"
    std::string tem;      // the voucher point as typed: critem matches on its 4 characters
    table::Decimal nrof;  // the voucher number: crinro's first 8 characters read by legacyVal
};

// lcritico: critip, crican, criant, criact, nombre, presenta of the
// movements of one entry date and one voucher, ordered by nombre, then
// presenta (ties in the log's order).
table::Result selectLcritico(table::Table& critico, table::Table& stock, const Lsto013Inputs& in);

struct Critian {
    table::Result critian1;  // every field of CRITICO, for the selected rows
    table::Result critian2;  // critip, cricod, crican, crifec, crihor, criope, crinro,
                             // codigo, nombre, presenta
};

// The returns (critip 'AN') of the period: critian1 every one of them,
// critian2 those whose product is in STOCK, with its data.
Critian selectCritian(table::Table& critico, table::Table& stock, const Period& period);

}  // namespace korvex::stock
