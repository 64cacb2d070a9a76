/*
 * Declares the card summary listing and opens its form. The declaration carries a selection that
 * reads VENTAR and TARJETAS for the period held in the public variables, writes the first result
 * table itself and hands the second to the generic listing form. The opener settles the folder and
 * the title source first, because both are fixed once the form is built.
 */
#include "accounts/forms/frm_tar003.h"

#include <memory>

#include "accounts/core/tables.h"
#include "accounts/core/tar003_selection.h"
#include "accounts/forms/listing_tables.h"
#include "invoicing/core/tables.h"
#include "platform/forms/listing_form.h"
#include "shell/core/data_folder_map.h"
#include "shell/forms/listing_titles.h"
#include "shell/forms/shell_site.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

ListingDeclaration frm_tar003(std::string folder, const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "frm_tar003";
    d.caption = QStringLiteral("Resumen Total x Periodo");
    d.dateRange = true;
    // The folder is captured by value, as the selection runs after this function has returned. The
    // mapper is captured as a pointer, so one passed in must outlive the form.
    d.select = [paths, folder](PublicVariables& v) {
        const os::PathMapper& mapper = mapperOr(paths);
        table::Table ventar = openListingTable(invoicing::tables::ventar(), folder, mapper);
        table::Table tarjetas = openListingTable(tables::tarjetas(), folder, mapper);
        CardSummary s = selectTar003(ventar, tarjetas, {periodOf(v)});
        // Written here because the returned selection carries ctatar2 alone, the table named by
        // workTable below.
        table::writeWorkTable(s.ctatar1, mapper.mapFile("c:\\korvex\\data\\ctatar1", ".dbf"));
        return ListingSelection(std::move(s.ctatar2));
    };
    d.workTable = "c:\\korvex\\data\\ctatar2";
    d.layout = "c:\\korvex\\reports\\inf_tar003";
    d.variables = {"fed", "feh"};
    return d;
}

QWidget* open_frm_tar003(korvex::forms::ListingServices services, const os::PathMapper* paths) {
    const os::PathMapper& mapper = mapperOr(paths);
    std::string folder =
        shell::folderOfItem(shell::readDataFolderMap(shell::dataFolderMapFile(mapper)), 2);
    // An empty answer means the map gives no folder for item 2; the default folder then serves
    // both the tables and the titles.
    if (folder.empty()) {
        folder = shell::forms::startupSite().defaultFolder();
    }
    std::shared_ptr<shell::forms::CodeTableTitles> titles;
    if (!services.titles) {
        titles = std::make_shared<shell::forms::CodeTableTitles>(std::vector<std::string>{folder},
                                                                 paths);
        // The services hold a plain pointer, so the shared pointer has to be kept alive
        // separately, which the connection below does.
        services.titles = titles.get();
    }
    // Bound before services is moved into the form; reading services.vars after the move would not
    // be reliable.
    PublicVariables& v = services.vars ? *services.vars : korvex::forms::publicVariables();
    auto* form = new korvex::forms::ListingForm(frm_tar003(folder, paths), std::move(services));
    // The form's own title source lives as long as the form.
    QObject::connect(form, &QObject::destroyed, [titles] {});
    // fed / feh start empty at every opening.
    v.setPeriod({}, {});
    return form;
}

}  // namespace korvex::accounts::forms
