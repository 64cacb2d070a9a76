/*
 * Opens a sale table from the folder where requireTable finds it, with all the indexes of its
 * definition or just the named ones.
 */
#include "invoicing/forms/counter_sale_tables.h"

#include "invoicing/core/counter_sale.h"
#include "platform/os/case_fold.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "shell/core/folders.h"

namespace korvex::invoicing::forms {

table::Table openSaleTable(const table::TableDef& def, const std::vector<std::string>& indexes) {
    const std::vector<std::string>& folders = counter_sale::saleFolders();
    const std::filesystem::path path = shell::requireTable(def.name, folders, os::paths());
    if (indexes.empty())
        return table::Table::open(path, def);
    std::vector<table::IndexDef> wanted;
    // The outer loop runs over the requested names, so the index list keeps the caller's order.
    // Case is ignored for ASCII letters, and an unknown name throws before the table is opened.
    for (const std::string& name : indexes) {
        bool known = false;
        for (const table::IndexDef& i : def.indexes)
            if (os::equalNoCaseAscii(i.name, name)) {
                wanted.push_back(i);
                known = true;
            }
        if (!known)
            throw table::TableError(table::ErrorCode::InvalidArgument,
                                    def.name + ": no index " + name);
    }
    return table::Table::open(path, wanted);
}

}  // namespace korvex::invoicing::forms
