#pragma once
// How the accounts listings reach their tables and inputs: each run opens the owner's
// definition afresh, shared, from the folder its form reads (the legacy data
// folder for most), so a run sees what other stations wrote since the last.
#include <string>
#include <string_view>

#include "accounts/core/period.h"
#include "platform/forms/public_variables.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "platform/table/table_def.h"

namespace korvex::accounts::forms {

// `def` opened shared with its index files from `folder` (Windows-style);
// TableError NotFound naming the table and the folder when it is not there,
// otherwise TableError as Table::open.
table::Table openListingTable(const table::TableDef& def, std::string_view folder,
                              const os::PathMapper& paths);

// The period of the public fed / feh.
inline Period periodOf(const korvex::forms::PublicVariables& v) {
    return {v.fed().yyyymmdd, v.feh().yyyymmdd};
}

// The mapper a declaration was given, or the program's.
inline const os::PathMapper& mapperOr(const os::PathMapper* paths) {
    return paths ? *paths : os::paths();
}

}  // namespace korvex::accounts::forms
