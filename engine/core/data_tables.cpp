#include "engine/core/data_tables.h"

#include "shell/core/error_log.h"

namespace korvex::engine {

table::Table openDataTable(const os::PathMapper& mapper, const EngineSettings& s,
                           const table::TableDef& def) {
    auto path = mapper.mapFile(s.dataTable(def.name), ".dbf");
    if (def.indexes.empty())
        return table::Table::open(path);
    return table::Table::open(path, def);
}

void logFault(ErrorSink& log, std::string_view where, const std::exception& error) {
    shell::ErrorRecord r = shell::errorRecord(where, error);
    log.log(r.proced, r.line, r.number, r.message);
}

}  // namespace korvex::engine
