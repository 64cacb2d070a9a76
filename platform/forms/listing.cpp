#include "platform/forms/listing.h"

#include <stdexcept>

#include "platform/report/layout.h"

namespace korvex::forms {

ListingServices& listingServices() {
    static ListingServices s;
    return s;
}

ListingRun runListing(const ListingDeclaration& listing, const ListingServices& services) {
    Interaction& ui = services.ui ? *services.ui : interaction();
    PublicVariables& vars = services.vars ? *services.vars : publicVariables();
    if (!listing.select) {
        throw std::logic_error("listing " + listing.form + " declares no selection");
    }
    ListingSelection sel = listing.select(vars);
    if (!sel.rows) {
        throw std::logic_error("listing " + listing.form + ": the selection returned no result");
    }
    if (!listing.workTable.empty()) {
        if (!services.writeWorkTable) {
            throw std::logic_error("listing " + listing.form +
                                   ": no work table writer is installed");
        }
        services.writeWorkTable(listing.workTable, *sel.rows);
    }
    ListingRun run;
    run.count = sel.rows->rowCount();
    if (run.count == 0 && listing.empty == EmptyPolicy::Message) {
        ui.tell(listing.emptyText, listing.emptyTitle);
        return run;
    }
    if (!services.titleLines) {
        throw std::logic_error("listing " + listing.form +
                               ": no source of the title lines is installed");
    }
    auto titles = services.titleLines();
    vars.setTitleLines(titles[0], titles[1], titles[2]);

    auto folders =
        services.reportFolders.empty() ? report::defaultReportFolders() : services.reportFolders;
    report::Layout layout = report::loadLayoutFile(report::findLayout(listing.layout, folders));
    std::vector<std::string> names{"rn1", "rn2", "rn3"};
    names.insert(names.end(), listing.variables.begin(), listing.variables.end());
    report::ReportData data{sel.rows.get(), {}};
    for (const auto& [name, rows] : sel.beside) {
        data.others[name] = rows.get();
    }
    run.document = report::paginate(layout, data, vars.forReport(names));
    ui.preview(run.document);
    run.previewed = true;
    return run;
}

}  // namespace korvex::forms
