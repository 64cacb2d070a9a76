#pragma once
// The selection of "Listado de Criticos" (sto_sto07) into `rcritico`: the
// movements of one day inside an hour window whose type lies below '49',
// each with its product's name and presentation. No Qt: the form reads its
// boxes and calls this.
#include <string>

#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::stock {

struct Sto07Inputs {
    std::string fecha;      // crifec, yyyymmdd; empty matches the rows without a date
    std::string horaDesde;  // "hh.mm.ss" as typed; the dots stand for crihor's colons
    std::string horaHasta;  // both bounds included
};

// rcritico: nombre, presenta, cricod, criope, critip, crifec, crihor, criant,
// crican, criact, cripro, critem, crinro, each with the name, type and width
// the opened file's header gives it. One row per log row, in the log's
// record order: a product code present twice in STOCK takes its first live
// row, and a movement without a live product is not listed. critip is
// compared with "49" byte by byte ('40' and '48' in, '49' and 'AN' out).
// Deleted rows of either table are not read. Inputs are not checked: a
// reversed window selects nothing.
table::Result selectRcritico(table::Table& critico, table::Table& stock, const Sto07Inputs& in);

// "07.00.00" as crihor stores it: "07:00:00".
std::string storedTime(std::string_view typed);

}  // namespace korvex::stock
