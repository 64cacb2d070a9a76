#pragma once
// The tables the fiscal engine owns: their fields, in record order, and their
// index files.
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::engine::tables {

const korvex::table::TableDef& conffis();   // printer configuration, no index
const korvex::table::TableDef& mimovim4();  // lines of the pre-sale being printed

// Every table above, for the table check and the tests.
const std::vector<const korvex::table::TableDef*>& all();

}  // namespace korvex::engine::tables
