#pragma once
// The tables stock and prices owns: their fields, in record order, and their
// index files, in the order the system opens them.
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::stock::tables {

const korvex::table::TableDef& stock();       // product master, STO1..STO7, STO9
const korvex::table::TableDef& critico();     // stock-movement log, CRI1
const korvex::table::TableDef& labor();       // laboratories, LAB1, LAB2
const korvex::table::TableDef& monoDro();     // active ingredients MONO_DRO, no index
const korvex::table::TableDef& accionf();     // pharmacological actions, no index
const korvex::table::TableDef& descuent();    // discounts by section, no index
const korvex::table::TableDef& workf0();      // candidates of a name search (work table)
const korvex::table::TableDef& tmpcagasto();  // the stock loading sheet (work table)

// Every table above, for the table check and the tests.
const std::vector<const korvex::table::TableDef*>& all();

}  // namespace korvex::stock::tables
