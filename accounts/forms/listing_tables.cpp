/*
 * Looks the definition's table name up in one given folder and opens the path found with that same
 * definition, turning an empty lookup into a NotFound error.
 */
#include "accounts/forms/listing_tables.h"

#include "shell/core/folders.h"

namespace korvex::accounts::forms {

table::Table openListingTable(const table::TableDef& def, std::string_view folder,
                              const os::PathMapper& paths) {
    auto file = shell::findTable(def.name, {std::string(folder)}, paths);
    if (!file) {
        throw table::TableError(table::ErrorCode::NotFound,
                                def.name + ".DBF: not in " + std::string(folder));
    }
    return table::Table::open(*file, def);
}

}  // namespace korvex::accounts::forms
