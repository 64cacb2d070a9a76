#pragma once
// The deleted-customer recovery frm_recupecli: where it finds CLIENTE, and
// the rule that keeps a customer code to one live row. Customers are
// deleted outside the system; the screen recalls them, one record under its
// lock. Two live rows of one code would split that customer's invoices and
// account, so a deleted row whose code a live customer took since is never
// recalled. No Qt.
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/table.h"
#include "shell/core/data_folder_map.h"

namespace korvex::accounts {

// The folders CLIENTE is looked for in, in order: the default folder, then
// the folder of the data-folder map's item 2 (its path, without the drive)
// when the map has one.
std::vector<std::string> recoveryFolders(std::string_view defaultFolder,
                                         const std::vector<shell::DataFolderRow>& map);

// Whether a live row of CLIENTE holds `clicod` (compared as the four stored
// characters). `live` is a handle opened with CLI1 that hides deleted rows:
// the deleted row being recalled is not counted. It is left in the CLI1
// order. Throws TableError as the seek does.
bool liveCustomerHolds(table::Table& live, std::string_view clicod);

}  // namespace korvex::accounts
