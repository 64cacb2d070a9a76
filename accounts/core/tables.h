#pragma once
// The tables customer accounts, cash and insurer management owns: their
// fields, in record order, and their index files, in the order the system
// opens them.
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::accounts::tables {

const korvex::table::TableDef& turnos();    // the one-row cash shift, no index
const korvex::table::TableDef& cliente();   // customer master, CLI1, CLI2
const korvex::table::TableDef& mutual();    // insurer master, MUT1, MUT2
const korvex::table::TableDef& tablam();    // insurer plan rows, TABM1
const korvex::table::TableDef& tarjetas();  // card master, TAR01, TAR02
const korvex::table::TableDef& tablames();  // billing periods, TABMES
// Delivery-note and quote headers, written outside the system: DIARIO's
// fields, DIARE1 (the system names it diare1) on DIA1's key.
const korvex::table::TableDef& diariore();
const korvex::table::TableDef& nrocaja();  // the cash numbers the quote listing offers, no index
// Written outside the system, read whole by the file's own layout, no index;
// left out of all(): the table check neither creates nor rebuilds them.
const korvex::table::TableDef& recaja();    // collections recorded per cash
const korvex::table::TableDef& puntofis();  // a number per voucher point
// The coverage import's output, rebuilt by each import under exclusive use;
// no other form reads it, so the table check leaves it out of all() too.
const korvex::table::TableDef& diba();
// The IMED analysis: the list of source tables (c:\korvex\data\guia, no
// index), and the work table of one opening of lisimed, IMED1 on date and
// prescription number; both left out of all() as DIBA is.
const korvex::table::TableDef& guia();
const korvex::table::TableDef& imedhist();

// Every table above, for the table check and the tests.
const std::vector<const korvex::table::TableDef*>& all();

}  // namespace korvex::accounts::tables
