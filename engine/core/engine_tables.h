#pragma once
// Engine tables beside conffis and MIMOVIM4: the site buyer lines.
#include <vector>

#include "platform/table/table_def.h"

namespace korvex::engine::tables {

// lineaSf: site data in the engine folder, one row of eight texts. Four of
// them hold expressions (line2, line5, line7, line8) evaluated by
// line_expression.h, never run as code.
const korvex::table::TableDef& lineasf();

}  // namespace korvex::engine::tables
