/*
 * Describes the receipts listing as data: the function builds no window and opens no table itself.
 * The select callback does the work at a run, taking the period from the public variables and
 * passing both tables to the selection.
 */
#include "accounts/forms/cli_cli075.h"

#include "accounts/core/cli075_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "invoicing/core/tables.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

ListingDeclaration cli_cli075(const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "cli_cli075";
    d.caption = QStringLiteral("Lista de Recibos");
    d.dateRange = true;
    // The callback outlives this call, so it copies the pointer; a mapper passed in must live as
    // long as the declaration is used.
    d.select = [paths](PublicVariables& v) -> ListingSelection {
        const os::PathMapper& mapper = mapperOr(paths);
        table::Table ctacli =
            openListingTable(invoicing::tables::ctacli(), shell::kLegacyDataFolder, mapper);
        table::Table cliente =
            openListingTable(tables::cliente(), shell::kLegacyDataFolder, mapper);
        return selectCli075(ctacli, cliente, {periodOf(v)});
    };
    d.workTable = "c:\\korvex\\data\\tcli075";
    d.layout = "\\korvex\\reports\\cli075";
    d.variables = {"fed", "feh"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    return d;
}

}  // namespace korvex::accounts::forms
