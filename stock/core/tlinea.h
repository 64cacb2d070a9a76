#pragma once
// "Estadistica x Linea Productos" (frm_estlinea): the candidate list
// `tlinea` of the products named from an entry on, the operator's marks,
// and the quantity sold of each marked product over a period. No Qt.
#include <string_view>

#include "platform/table/result.h"
#include "platform/table/table.h"
#include "platform/table/table_def.h"
#include "stock/core/log_listings.h"

namespace korvex::stock {

// tlinea: X (the mark, C1), nombre, presenta, laborator, labora, precio,
// codigo, stoact (STOCK's widths), vend N(10).
const table::TableDef& tlineaDef();

// The candidates: every live STOCK row whose nombre is not below `entry`
// over the entry's length (the names that begin with it and every later
// one; an empty entry takes them all), equal rows once, ordered by nombre;
// marks blank, vend 0.
table::Result selectTlinea(table::Table& stock, std::string_view entry);

// Only an upper-case "X" marks.
bool isMarked(const table::Record& row);

// For each marked row of `tlinea`, first to last, vend becomes the sum of
// movcan (never movfra) of the MOVIM lines of its codigo dated in the
// period, every line counting whatever its state; each row is written at
// once. Unmarked rows keep their vend. Throws TableError as the writes do.
void fillVend(table::Table& tlinea, table::Table& movim, const Period& period);

// The marked rows of `tlinea`, in its order.
table::Result markedRows(table::Table& tlinea);

}  // namespace korvex::stock
