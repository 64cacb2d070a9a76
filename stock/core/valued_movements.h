#pragma once
// The selections of the valued sales and receipts listings, one row per
// product: "Listado Valorizado de Productos Vendidos" (sto_est011, `test011`
// over the voucher lines MOVIM) and "Listado Valorizado de Prod.Ingresados"
// (sto_est012, `test012` over the traceable-unit rows '40' of CRITICO). Each
// joins the first live STOCK row of its product (stock/core/log_join.h);
// deleted rows are not read; the period's dates are "yyyymmdd" or "", both
// included and compared as texts. Computed columns: CANT1 (packs), CANT2
// (loose units), PRXUNID (precio / unidades, half away from zero to the cent;
// precio itself for a product whose unidades is below 1). The columns taken
// from one member of a group come from its earliest line or movement (date,
// then record order). Rows are ordered by nombre, then presenta. No Qt.
#include "platform/table/result.h"
#include "platform/table/table.h"
#include "stock/core/log_listings.h"

namespace korvex::stock {

// test011: movart, movcan, movfec, movpun, movest (the earliest line), CANT1
// (the sum of movcan), CANT2 (the sum of movfra), codigo, nombre, presenta,
// laborator, labora, seccion, unidades, precio, PRXUNID. Every line of the
// period with a product code counts, whatever its state or voucher.
table::Result selectTest011(table::Table& movim, table::Table& stock, const Period& period);

// test012: critip, cricod, crifec (the earliest movement), CANT1, CANT2,
// crifraent, codigo, nombre, presenta, laborator, labora, seccion, unidades,
// precio, PRXUNID; one row per product and crifraent, a product's rows in the
// order of crifraent. A group of crifraent 'F' sums crican into CANT2, any
// other into CANT1. A '40' row whose criact lies below its criant is a unit
// taken out of stock, not a receipt, and is left out.
table::Result selectTest012(table::Table& critico, table::Table& stock, const Period& period);

}  // namespace korvex::stock
