#pragma once
// The listing mechanism. Most listing forms follow one pattern: inputs copied
// into public variables, a selection into a temporary result or a work table
// (replaced without asking), a count, then either the no-result message or
// the title lines read again and the named layout previewed over the rows;
// the form stays open. A listing is declared once (ListingDeclaration) and
// run by runListing(), which needs no display; ListingForm is the generic
// form built from a declaration.
//
// Rows are the table engine's results: the selection returns a
// korvex::table::Result, the work table is that result written out, and the
// layout reads it through report::ResultDataset.
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/paths.h"
#include "platform/report/paginate.h"
#include "platform/table/result.h"

namespace korvex::forms {

// What a selection hands to its layout: the current rows and, where the
// listing has them, further named datasets beside them.
// A selection may return its Result as it is.
struct ListingSelection {
    ListingSelection(table::Result rows) : rows(std::move(rows)) {}
    table::Result rows;
    std::map<std::string, table::Result, report::NameLess> beside;
    // Wait messages the run shows, in order, before it counts the rows (a
    // rate not found, the cash number chosen).
    std::vector<QString> waits;
    // The layout of this run where the choice made picks one (the month of
    // a monthly listing); empty: the declaration's.
    std::string layout;
    // Further work tables this run writes before its own (the copied log
    // rows a join then reads, beside the joined rows): the system's name of
    // each ("\korvex\data\critian1") and its rows, each replaced as the
    // listing's own work table is.
    std::vector<std::pair<std::string, table::Result>> workTables;
};

// rn1, rn2 and rn3 as the code table stores them (Windows-1252 bytes); the
// listing hands them to the layout as UTF-8.
using TitleLines = std::array<std::string, 3>;

// Where the title lines come from. The shell installs the reader of its code
// table (TABLA) with setTitleLineSource().
class TitleLineSource {
  public:
    virtual ~TitleLineSource() = default;
    // Read again on every call: another station may have changed them.
    virtual TitleLines read() = 0;
};

// The source until one is installed: it reads nothing and says so
// (TitleLinesUnavailable) rather than print a listing with blank titles.
class NoTitleLineSource : public TitleLineSource {
  public:
    TitleLines read() override;
};

class TitleLinesUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program-wide source: the one installed last, or a NoTitleLineSource.
TitleLineSource& titleLineSource();
// Installs `source` (not owned); nullptr puts back the default. Returns the
// one that was installed.
TitleLineSource* setTitleLineSource(TitleLineSource* source);

// A text input of the listing form, copied into its public variable on run.
struct ListingInput {
    std::string variable;  // declared by the form with `preset` when it opens
    QString label;
    int maxLength = 0;  // 0: no limit
    QString preset;
    bool upperCase = false;
    QString toolTip;
    // A numeric box: the variable is a number (a blank box or one that is
    // not a number gives 0), and the preset its start value.
    bool number = false;
};

// A drop-down list of the listing form, whose value (the hidden column of
// the chosen entry) is copied into its public variable on run.
struct ListingChoice {
    struct Entry {
        QString shown;      // "FISCAL"
        std::string value;  // "F"
    };
    std::string variable;  // declared with the preset's value, or "" without one
    QString label;         // may be empty
    std::vector<Entry> entries;
    // The entry shown when the form opens; none: the run button is disabled
    // until the first choice, and stays enabled after it.
    std::optional<int> preset;
};

// A date box of the listing form, copied into its date variable on run.
struct ListingDate {
    std::string variable;  // "fed"; declared when the form opens
    QString label;         // "Fecha Desde"
    bool today = false;    // the box starts at today's date; else empty
};

// Buttons of their own in place of the bar `korvex`: run, printer setup
// (the interaction's choosePrinter) and close.
struct ListingButtons {
    QString run = QStringLiteral("Proceso");
    QString printer = QStringLiteral("Conf.Impreso");  // empty: no such button
    QString close = QStringLiteral("Cerrar");
};

enum class EmptyPolicy {
    Message,       // the no-result message, nothing previewed
    PreviewEmpty,  // the layout previewed over no rows
};

struct ListingDeclaration {
    std::string form;        // "frm_cli073"
    QString caption;         // "Clientes Con Saldo Total"
    bool dateRange = false;  // a fed_feh box whose Text1 / Text2 go into fed / feh
    // Date boxes of their own label, shown before the inputs.
    std::vector<ListingDate> dates;
    std::vector<ListingInput> inputs;
    std::vector<ListingChoice> choices;  // shown after the inputs
    // Further variables the form declares with these values when it opens
    // (the VAT book's rates start at 0 at every opening).
    std::map<std::string, report::Value, report::NameLess> declares;
    // The selection, from the public variables only (no widgets): it reads
    // them into the typed inputs of the subsystem core's selection and calls
    // it, so that the selection itself needs no Qt and is tested alone.
    std::function<ListingSelection(PublicVariables&)> select;
    std::string workTable;  // "\korvex\data\cli073"; empty: a temporary result
    std::string layout;     // "\korvex\reports\inf_cli073"
    // Variables handed to the layout besides rn1, rn2 and rn3.
    std::vector<std::string> variables;
    EmptyPolicy empty = EmptyPolicy::Message;
    QString emptyText = QStringLiteral("NO EXISTEN DATOS PARA LISTAR");
    QString emptyTitle = kMensajesDelSistema;
    Icon emptyIcon = Icon::None;
    bool closesAfterRun = false;
    // The form closes after a run that found nothing (once its message is
    // read); a run with rows leaves it open.
    bool closesAfterEmptyRun = false;
    // false: the window has no close box; the bar's close button is the way out.
    bool windowCloseBox = true;
    // false: the plain window, without the shared gradient background.
    bool gradient = true;
    // Buttons of their own instead of the bar.
    std::optional<ListingButtons> buttons;
};

// What a listing run takes from the rest of the program.
struct ListingServices {
    Interaction* ui = nullptr;          // nullptr: the program-wide one
    PublicVariables* vars = nullptr;    // nullptr: the program-wide one
    TitleLineSource* titles = nullptr;  // nullptr: titleLineSource()
    // Maps the work table's name to its file; nullptr: os::paths().
    const os::PathMapper* paths = nullptr;
    // Where layouts are looked for; empty: report::defaultReportFolders().
    std::vector<std::filesystem::path> reportFolders;
};

// The program-wide services, which the shell fills at start-up.
ListingServices& listingServices();

struct ListingRun {
    bool previewed = false;
    std::size_t count = 0;
    std::filesystem::path workTable;                // the file written; empty without one
    std::vector<std::filesystem::path> workTables;  // the further ones, in order
    report::Document document;                      // what was previewed
};

// Runs a declared listing once its inputs are in the public variables: the
// selection; the further work tables and the work table written (replaced
// without asking, also when the result is empty; table::TableError when it cannot be, for instance
// while another station has it open exclusively); the count; then the no-result message, or the
// title lines read again and the layout previewed (the selection's wait messages shown before the
// count). Throws std::logic_error for a declaration without a selection, TitleLinesUnavailable
// without a title-line source, and report::LayoutError when the layout is missing or does not fit
// the rows: never a silent empty report.
ListingRun runListing(const ListingDeclaration& listing, const ListingServices& services);

}  // namespace korvex::forms
