#pragma once
// Rows a picker owns: a base ahead of the picker, so that they outlive its grid.
#include "platform/report/dataset.h"
#include "platform/report/table_dataset.h"
#include "platform/table/table.h"

namespace korvex::stock::forms::detail {

struct OwnedRows {
    report::MemoryDataset rows;
};
struct OwnedTableRows {
    explicit OwnedTableRows(table::Table& t) : rows(t) {}
    report::TableDataset rows;
};

}  // namespace korvex::stock::forms::detail
