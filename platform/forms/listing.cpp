/*
 * Runs a declared listing from its public variables to the preview, and keeps the program-wide
 * title-line source and services it falls back on. The selection's rows go first to the work
 * tables on disk, are then counted, and at last move into the dataset the layout is paginated
 * over. The variables must be filled before runListing() is called, since the selection reads its
 * inputs from them.
 */
#include "platform/forms/listing.h"

#include <stdexcept>

#include "platform/os/codepage.h"
#include "platform/report/layout.h"
#include "platform/report/table_dataset.h"

namespace korvex::forms {

namespace {

// Returned by reference so that the setter writes the same slot the getter reads; as a
// function-local static it is null before any first use.
TitleLineSource*& installedTitles() {
    static TitleLineSource* source = nullptr;
    return source;
}

}  // namespace

TitleLines NoTitleLineSource::read() {
    throw TitleLinesUnavailable(
        "the title lines rn1, rn2 and rn3 were not read: no source of them is installed");
}

TitleLineSource& titleLineSource() {
    static NoTitleLineSource none;
    TitleLineSource* s = installedTitles();
    return s ? *s : none;
}

TitleLineSource* setTitleLineSource(TitleLineSource* source) {
    TitleLineSource* before = installedTitles();
    installedTitles() = source;
    return before;
}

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
    ListingRun run;
    const os::PathMapper& paths = services.paths ? *services.paths : os::paths();
    for (auto& [name, rows] : sel.workTables) {
        run.workTables.push_back(paths.mapFile(name, ".dbf"));
        table::writeWorkTable(rows, run.workTables.back());
        rows = table::Result(rows.schema());  // written: its rows are not needed again
    }
    if (!listing.workTable.empty()) {
        run.workTable = paths.mapFile(listing.workTable, ".dbf");
        table::writeWorkTable(sel.rows, run.workTable);
    }
    for (const QString& wait : sel.waits) {
        ui.waitMessage(wait);
    }
    // Counted here because the rows are moved away further down.
    run.count = sel.rows.rowCount();
    if (run.count == 0 && listing.empty == EmptyPolicy::Message) {
        ui.tell(listing.emptyText, listing.emptyTitle, listing.emptyIcon);
        return run;
    }
    // Read only past the empty check, so a run that ends in the no-result message needs no
    // installed source.
    TitleLines titles = (services.titles ? *services.titles : titleLineSource()).read();
    // Must come before forReport() below, which fetches rn1, rn2 and rn3 from these variables by
    // name.
    vars.setTitleLines(os::cp1252ToUtf8(titles[0]), os::cp1252ToUtf8(titles[1]),
                       os::cp1252ToUtf8(titles[2]));

    auto folders =
        services.reportFolders.empty() ? report::defaultReportFolders() : services.reportFolders;
    const std::string& layoutName = sel.layout.empty() ? listing.layout : sel.layout;
    report::Layout layout = report::loadLayoutFile(report::findLayout(layoutName, folders));
    std::vector<std::string> names{"rn1", "rn2", "rn3"};
    names.insert(names.end(), listing.variables.begin(), listing.variables.end());
    report::ResultDataset rows(std::move(sel.rows));
    // Owns the side datasets until pagination is done: `data.others` holds bare pointers, and the
    // unique_ptr keeps each address unchanged while the vector grows.
    std::vector<std::unique_ptr<report::ResultDataset>> beside;
    report::ReportData data{&rows, {}};
    for (auto& [name, result] : sel.beside) {
        beside.push_back(std::make_unique<report::ResultDataset>(std::move(result)));
        data.others[name] = beside.back().get();
    }
    run.document = report::paginate(layout, data, vars.forReport(names));
    ui.preview(run.document);
    run.previewed = true;
    return run;
}

}  // namespace korvex::forms
