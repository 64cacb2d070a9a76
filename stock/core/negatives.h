#pragma once
// The selection of "Listado de Prod. Stock Negativos" (frm_stoneg) into
// `tmpnegativ`: codigo, nombre, presenta, laborator, stoact, stofra, precio
// of the products whose closed packs or loose units are below zero, equal
// rows once, ordered by nombre, then presenta. With a laboratory code, only
// that laboratory's products (labora compared as text, blanks padded). No Qt.
#include <optional>
#include <string>

#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::stock {

// `labora`: nullopt lists every laboratory (mode 'T').
table::Result selectTmpnegativ(table::Table& stock, const std::optional<std::string>& labora);

}  // namespace korvex::stock
