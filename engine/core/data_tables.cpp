/*
 * Opens data tables at the mapped path of their configured name and writes caught exceptions to
 * the error log.
 */
#include "engine/core/data_tables.h"

#include "shell/core/error_log.h"

namespace korvex::engine {

table::Table openDataTable(const os::PathMapper& mapper, const EngineSettings& s,
                           const table::TableDef& def) {
    auto path = mapper.mapFile(s.dataTable(def.name), ".dbf");
    // A definition without indexes is not passed on; the table opens by path alone.
    if (def.indexes.empty())
        return table::Table::open(path);
    return table::Table::open(path, def);
}

void logFault(shell::ErrorLog& log, std::string_view where, const std::exception& error) {
    log.record(shell::errorRecord(where, error));
}

}  // namespace korvex::engine
