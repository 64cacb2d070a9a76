#pragma once
// The table check `frm_tablas`: each of the 48 data tables opened in turn,
// by name along the check's folders, with its owner's index files (those
// missing or behind their table are rebuilt, and every index is rebuilt
// once more from the table). Nothing else is written.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/paths.h"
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

// Opens the table `file` along `folders` (Windows-style, in order), and
// closes it again. nullopt when it opened and its indexes were rebuilt.
std::optional<TableProblem> checkTable(std::string_view file,
                                       const std::vector<std::string>& folders,
                                       const os::PathMapper& mapper, const TableDefLookup& defs);

}  // namespace korvex::shell
