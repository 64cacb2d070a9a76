#pragma once
// The table check `frm_tablas`: each of the 48 data tables opened in turn,
// by name along the check's folders, with its owner's index files. The check
// changes no data: opening builds an index whose file is missing and rebuilds
// one found damaged or left by an interrupted change; then every index is
// compared entry by entry with the keys its table gives, and only one that
// differs is rebuilt. A sound site keeps every index file as it was.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "platform/table/table_def.h"

namespace korvex::shell {

struct CheckedTable {
    std::string_view file;   // "ACCIONF.DBF", also the text of the error window
    std::string_view shown;  // "AccionF", beside its tick
};

// The 48 tables, in the order they are opened.
const std::vector<CheckedTable>& checkedTables();

// The owner's definition of a table, by name without extension ("STOCK");
// null when no subsystem defines it (it is opened with the indexes its own
// list names).
using TableDefLookup = std::function<const table::TableDef*(std::string_view name)>;

struct TableProblem {
    long number = 0;      // the run time's error number (the engine's ErrorCode)
    std::string message;  // what went wrong, for SYS_ERR
};

struct TableCheckResult {
    std::optional<TableProblem> problem;  // nullopt: opened and checked
    std::vector<std::string> rebuilt;     // the indexes built or rebuilt, by name
};

// Opens the table `file` along `folders` (Windows-style, in order), checks
// its indexes and closes it again.
TableCheckResult checkTable(std::string_view file, const std::vector<std::string>& folders,
                            const os::PathMapper& mapper, const TableDefLookup& defs);

// Whether the index at order `position` of `t` holds exactly one entry per
// record (deleted ones too) with the key the record gives, in key order.
bool indexMatchesTable(table::Table& t, int position);

}  // namespace korvex::shell
