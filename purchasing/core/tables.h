#pragma once
// The tables purchasing owns: their fields, in record order, and their index
// files, in the order the system opens them.
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::purchasing::tables {

const korvex::table::TableDef& faltas();  // shortage list, FAL1 (not unique)

// Every table above, for the table check and the tests.
const std::vector<const korvex::table::TableDef*>& all();

}  // namespace korvex::purchasing::tables
