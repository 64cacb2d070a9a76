#pragma once
// The selections of the delivery-note and quote listings over DIARIORE
// (frm_caj02r "Listado de Remitos Diarios", frm_caj02rm "Listado de Remitos
// Resumido", frm_caj02pre "Listado de Presupuestos Diarios"): every field
// the file has of the rows chosen, for the work table tdiario the three
// share. Delivery notes go by the cash date; quotes by their sale date, or
// for one cash.
#include <string>

#include "accounts/core/caj02_selection.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

// "PR" is a quote; every other type a delivery note.
inline constexpr std::string_view kQuoteType = "PR";

// frm_caj02r and frm_caj02rm: the delivery notes whose cash date lies in the
// period, in cash-date order; XX "LISTADO TOTAL ".
CashListing selectRemitos(table::Table& diariore, const Period& cashDates);

// "Tipo Listado" of frm_caj02pre.
enum class QuoteListing {
    BySaleDate,  // "Por Fecha de Venta": diafec in the period
    ByCash,      // "Por fecha de Caja": one cash date and cash number
};

struct Caj02preInputs {
    QuoteListing kind = QuoteListing::BySaleDate;
    // By sale date: the period. By cash: `from` is the cash date; `to` is
    // not read.
    Period dates;
    // By cash: the number chosen, as NROCAJA holds it; it matches diacajnro
    // once blanks at both ends of each are dropped (" 1" matches "1 ", not
    // "10").
    std::string cashNumber;
};

// By sale date: diafec order, XX "LISTADO MENSUAL". By cash: diafectur
// order, XX "LISTADO POR TURNOS".
CashListing selectCaj02pre(table::Table& diariore, const Caj02preInputs& in);

}  // namespace korvex::accounts
