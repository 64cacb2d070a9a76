#pragma once
// The selections of the sales statistics over the voucher lines MOVIM: "Vta
// por Vend./Lab./Fecha" (frm_vtavende, TVTAVEND) and "Ventas x Laboratorios"
// (frm_labvendido, `tmplab`). Every line counts, whatever its voucher or its
// state (a cancelled line keeps its movcan); quantities are sums of movcan
// only. Products are the first live STOCK row of their code
// (stock/core/log_join.h); deleted rows are not read; dates "yyyymmdd" or ""
// and codes compared as texts, bounds included. No Qt.
#include <string>

#include "platform/table/result.h"
#include "platform/table/table.h"
#include "stock/core/log_listings.h"

namespace korvex::stock {

struct VtavendInputs {
    Period period;
    std::string sellerFrom, sellerTo;  // movvend, 2 characters
    std::string labFrom, labTo;        // STOCK.labora, 3 characters
};

// TVTAVEND: every MOVIM field, vencod and vennom, then every STOCK field;
// one row per line whose product and seller (VENDE, first live row of its
// code; no other of its fields is copied) are found, ordered by movvend,
// nombre, presenta (ties in the file's order).
table::Result selectTvtavend(table::Table& movim, table::Table& stock, table::Table& vende,
                             const VtavendInputs& in);

// tmplab: codigo, nombre, presenta, labora, precio, stoact, movfec (the
// product's earliest line in the period), CANTI (the sum of movcan), movart;
// one row per product of laboratory `labora` with a line in the period, in
// the order of the products' first lines. A blank `labora` selects nothing.
table::Result selectTmplab(table::Table& movim, table::Table& stock, const std::string& labora,
                           const Period& period);

}  // namespace korvex::stock
