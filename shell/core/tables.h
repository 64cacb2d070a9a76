#pragma once
// The tables the application shell owns: their fields, in record order, and
// their index files, in the order the system opens them.
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::shell::tables {

const korvex::table::TableDef& tabla();    // code table, TAB1
const korvex::table::TableDef& mappath();  // data-folder map, no index
const korvex::table::TableDef& sysErr();   // error log SYS_ERR, no index
const korvex::table::TableDef& vende();    // users and sellers, VEN1
const korvex::table::TableDef& audi();     // audit trail, no index
const korvex::table::TableDef& sto2000();  // fields the drug price file may overwrite, no index
const korvex::table::TableDef& letras();   // letter substitution of the price file, no index

// Every table above, for the table check and the tests.
const std::vector<const korvex::table::TableDef*>& all();

}  // namespace korvex::shell::tables
