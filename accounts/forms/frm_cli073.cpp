/*
 * Declares a listing whose two code boxes feed a selection over CLIENTE. The typed range travels
 * through the public variables, is read back when the run calls the select function, and the rows
 * found go to the work table and the layout.
 */
#include "accounts/forms/frm_cli073.h"

#include "accounts/core/cli073_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

ListingDeclaration frm_cli073(const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "frm_cli073";
    d.caption = QStringLiteral("Clientes Con Saldo Total");
    // The boxes' values travel in cld / clh, the names the monthly listing
    // gives the same range.
    d.inputs = {
        ListingInput{"cld", QStringLiteral("Desde"), 4, QStringLiteral("0001"), false, {}},
        ListingInput{"clh", QStringLiteral("Hasta"), 4, QStringLiteral("9999"), false, {}},
    };
    d.select = [paths](PublicVariables& v) -> ListingSelection {
        Cli073Inputs in;
        // The variables hold UTF-8 and the table cp1252, so both bounds are converted before they
        // are compared with stored codes.
        in.codes = {os::utf8ToCp1252(v.text("cld")), os::utf8ToCp1252(v.text("clh"))};
        table::Table cliente =
            openListingTable(tables::cliente(), shell::kLegacyDataFolder, mapperOr(paths));
        return selectCli073(cliente, in);
    };
    d.workTable = "\\korvex\\data\\cli073";
    d.layout = "\\korvex\\reports\\inf_cli073";
    return d;
}

}  // namespace korvex::accounts::forms
