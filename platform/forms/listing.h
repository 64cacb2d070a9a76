#pragma once
// The listing mechanism. Most listing forms follow one pattern: inputs copied
// into public variables, a selection into a temporary result or a work table
// (replaced without asking), a count, then either the no-result message or
// the title lines read again and the named layout previewed over the rows;
// the form stays open. A listing is declared once (ListingDeclaration) and
// run by runListing(), which needs no display; ListingForm is the generic
// form built from a declaration.
//
// Rows are report::Dataset for now. When the table engine is ready the
// selection function returns its korvex::table::Result through the Dataset
// adapter, and ListingServices::writeWorkTable writes that result out as the
// work table (see platform/forms/README.md).
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/report/paginate.h"

namespace korvex::forms {

// What a selection hands to its layout: the current rows and, where the
// listing has them, further named datasets beside them.
struct ListingSelection {
    std::unique_ptr<report::Dataset> rows;
    std::map<std::string, std::unique_ptr<report::Dataset>, report::NameLess> beside;
};

// A text input of the listing form, copied into its public variable on run.
struct ListingInput {
    std::string variable;  // declared by the form with `preset` when it opens
    QString label;
    int maxLength = 0;  // 0: no limit
    QString preset;
    bool upperCase = false;
    QString toolTip;
};

enum class EmptyPolicy {
    Message,       // the no-result message, nothing previewed
    PreviewEmpty,  // the layout previewed over no rows
};

struct ListingDeclaration {
    std::string form;        // "frm_cli073"
    QString caption;         // "Clientes Con Saldo Total"
    bool dateRange = false;  // a fed_feh box whose Text1 / Text2 go into fed / feh
    std::vector<ListingInput> inputs;
    // The selection, from the public variables only (no widgets).
    std::function<ListingSelection(PublicVariables&)> select;
    std::string workTable;  // "\korvex\data\cli073"; empty: a temporary result
    std::string layout;     // "\korvex\reports\inf_cli073"
    // Variables handed to the layout besides rn1, rn2 and rn3.
    std::vector<std::string> variables;
    EmptyPolicy empty = EmptyPolicy::Message;
    QString emptyText = QStringLiteral("NO EXISTEN DATOS PARA LISTAR");
    QString emptyTitle = kMensajesDelSistema;
    bool closesAfterRun = false;
};

// What a listing run takes from the rest of the program.
struct ListingServices {
    Interaction* ui = nullptr;        // nullptr: the program-wide one
    PublicVariables* vars = nullptr;  // nullptr: the program-wide one
    // The three title lines (TABLA), read again on every run.
    std::function<std::array<std::string, 3>()> titleLines;
    // Writes the rows as the work table named (replacing it).
    std::function<void(const std::string& workTable, const report::Dataset& rows)> writeWorkTable;
    // Where layouts are looked for; empty: report::defaultReportFolders().
    std::vector<std::filesystem::path> reportFolders;
};

// The program-wide services, which the shell fills at start-up.
ListingServices& listingServices();

struct ListingRun {
    bool previewed = false;
    std::size_t count = 0;
    report::Document document;  // what was previewed
};

// Runs a declared listing once its inputs are in the public variables.
// Throws (std::logic_error) when the listing needs a service that is not
// installed, and report::LayoutError when its layout is missing or does not
// fit the rows: never a silent empty report.
ListingRun runListing(const ListingDeclaration& listing, const ListingServices& services);

}  // namespace korvex::forms
