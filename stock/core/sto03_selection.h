#pragma once
// The selection of the price and stock lists by laboratory (frm_sto03p,
// frm_sto03s) into `pstock`: every field of STOCK for the live products
// (bajas '0') of a range of laboratory codes, ordered by labora, nombre,
// presenta. Deleted rows are left out. No Qt: the forms read their boxes and
// call this.
#include <string>

#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::stock {

struct Sto03Inputs {
    // "Lab.Desde" and "Lab.Hasta": LABOR.codlab as stored (Windows-1252).
    // Codes compare as text, each padded with blanks to labora's 3; an empty
    // `labh` sets no upper bound. A range whose start lies above its end
    // selects nothing.
    std::string labd;
    std::string labh;
    // frm_sto03s with "Con Stock / Todo" at 'S': only products with closed
    // packs (stoact above 0).
    bool withStockOnly = false;
};

// Throws TableError as the table's reads do.
table::Result selectPstock(table::Table& stock, const Sto03Inputs& in);

}  // namespace korvex::stock
