#pragma once
// Where frm_venta and its pickers find their tables: the shared data folder,
// then the counter program's sale folder, each table in the first that holds
// it, opened shared with the index files named, in that order.
#include <string>
#include <vector>

#include "platform/table/table.h"
#include "platform/table/table_def.h"

namespace korvex::invoicing::forms {

// `indexes` are names of `def`'s index files (their keys come from the
// owner's definition); none: every index of `def`. TableError NotFound when
// neither folder holds the table.
table::Table openSaleTable(const table::TableDef& def,
                           const std::vector<std::string>& indexes = {});

}  // namespace korvex::invoicing::forms
