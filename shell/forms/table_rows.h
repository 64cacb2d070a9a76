#pragma once
// The rows of a table as a dataset for a grid: every field in record order,
// texts converted from the stored code page with trailing blanks removed.
#include "platform/report/dataset.h"
#include "platform/table/table.h"

namespace korvex::shell::forms {

// Reads every record that is not marked deleted.
report::MemoryDataset tableRows(table::Table& t);

}  // namespace korvex::shell::forms
