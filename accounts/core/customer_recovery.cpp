/*
 * Gives the folders to search for the customer file, and tells whether a code already belongs to a
 * live customer.
 */
#include "accounts/core/customer_recovery.h"

#include "platform/table/seek_key.h"

namespace korvex::accounts {

namespace {
constexpr int kCodeWidth = 4;  // clicod
}  // namespace

std::vector<std::string> recoveryFolders(std::string_view defaultFolder,
                                         const std::vector<shell::DataFolderRow>& map) {
    std::vector<std::string> folders{std::string(defaultFolder)};
    std::string second = shell::folderOfItem(map, 2);
    // With no folder for item 2 the default stays the only entry, so the list is never empty.
    if (!second.empty()) {
        folders.push_back(std::move(second));
    }
    return folders;
}

bool liveCustomerHolds(table::Table& live, std::string_view clicod) {
    if (live.showDeleted()) {
        // A handle that shows deleted rows would find the row being recalled.
        throw table::TableError(table::ErrorCode::InvalidArgument,
                                "the live-customer check needs a handle that hides deleted rows");
    }
    // The seek follows the current order, so CLI1 is set first; the code is padded to the field's
    // width to match the stored key.
    live.setOrder("CLI1");
    return live.seek(table::keyText(clicod, kCodeWidth), table::SeekRule::Exact);
}

}  // namespace korvex::accounts
