/*
 * Describes five stock listings as data and opens each in the generic ListingForm. Every
 * declaration carries a select function that opens its tables, takes dates or times from the
 * public variables and passes them to a selection in stock/core; the rows then go to the named
 * work table and layout. The variable names tie the parts together: a date field called fed is
 * what periodOf and the variables list refer to by the same text.
 */
#include "stock/forms/log_listings.h"

#include "invoicing/core/tables.h"
#include "platform/forms/listing_form.h"
#include "platform/os/codepage.h"
#include "stock/core/log_listings.h"
#include "stock/core/sto07_selection.h"
#include "stock/core/tables.h"
#include "stock/core/valued_movements.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::ListingButtons;
using korvex::forms::ListingDate;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

// A table of the data folder opened to be read through: its rows only, so
// that a listing never waits for (or writes) an index it does not use.
table::Table readTable(const table::TableDef& def) {
    return table::Table::open(dataTable(def.name));
}

// Needs both fed and feh as dates, so it serves the listings with a date range. sto_sto07 has only
// fed and reads it directly.
Period periodOf(PublicVariables& v) {
    return {v.date("fed").yyyymmdd, v.date("feh").yyyymmdd};
}

// Takes the declaration by value and hands it back changed, so callers move theirs in. The buttons
// are assigned before the printer caption is set, because there is nothing to set it on until
// then.
ListingDeclaration ownButtons(ListingDeclaration d, const QString& printer) {
    d.buttons = ListingButtons{};
    d.buttons->printer = printer;
    d.windowCloseBox = false;
    return d;
}

std::string workTable(const char* name) {
    return std::string(kLocalWorkFolder) + "\\" + name;
}

// Adds the report folder to a bare name: "Rsto07" becomes \korvex\reports\Rsto07.
std::string layout(const char* name) {
    return std::string("\\korvex\\reports\\") + name;
}

// The form is created without a parent, so whoever receives the pointer is responsible for
// deleting it.
QWidget* opened(ListingDeclaration d) {
    return new korvex::forms::ListingForm(std::move(d), korvex::forms::listingServices());
}

}  // namespace

ListingDeclaration sto_sto07Listing() {
    ListingDeclaration d;
    d.form = "sto_sto07";
    d.caption = QStringLiteral("Listado de Criticos");
    d.dates = {ListingDate{"fed", QStringLiteral("Fecha Desde"), false}};
    // Eight characters hold a time such as 07.00.00 exactly. The defaults run from 07.00.00 to
    // 23.59.59, so earlier hours are left out unless the operator changes the start.
    d.inputs = {
        ListingInput{"hod", QStringLiteral("Hora Desde"), 8, QStringLiteral("07.00.00"), true, {}},
        ListingInput{"hoh", QStringLiteral("Hora Hasta"), 8, QStringLiteral("23.59.59"), true, {}},
    };
    // The function captures nothing and gets its inputs from v, so it stays valid after this
    // declaration is moved or copied.
    d.select = [](PublicVariables& v) -> ListingSelection {
        table::Table critico = readTable(tables::critico());
        table::Table stock = readTable(tables::stock());
        // The times are typed text and go to code page 1252 like the table text; the date goes
        // through as it is.
        return selectRcritico(critico, stock,
                              {v.date("fed").yyyymmdd, os::utf8ToCp1252(v.text("hod")),
                               os::utf8ToCp1252(v.text("hoh"))});
    };
    d.workTable = workTable("rcritico");
    d.layout = layout("Rsto07");
    d.variables = {"fed", "hod", "hoh"};
    // With this policy a run that finds no rows still goes to the preview.
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    return ownButtons(std::move(d), QStringLiteral("Conf.Impreso"));
}

ListingDeclaration sto_sto03vListing() {
    ListingDeclaration d;
    d.form = "sto_sto03v";
    d.caption = QStringLiteral("Listado de Vencimientos");
    d.dates = {ListingDate{"fed", QStringLiteral("Fecha Desde"), false},
               ListingDate{"feh", QStringLiteral("Fecha Hasta"), false}};
    d.select = [](PublicVariables& v) -> ListingSelection {
        table::Table critico = readTable(tables::critico());
        table::Table stock = readTable(tables::stock());
        return selectRvencido(critico, stock, periodOf(v));
    };
    d.workTable = workTable("rvencido");
    d.layout = layout("Rsto03v");
    d.variables = {"fed", "feh"};
    d.emptyIcon = korvex::forms::Icon::Information;
    d.closesAfterEmptyRun = true;
    return ownButtons(std::move(d), QStringLiteral("Conf.Impreso"));
}

// Returned without ownButtons, so this listing keeps the default buttons and close box setting of
// ListingDeclaration.
ListingDeclaration frm_critianListing() {
    ListingDeclaration d;
    d.form = "frm_critian";
    d.caption = QStringLiteral("Listado de Productos Anulados");
    d.dates = {ListingDate{"fed", QStringLiteral("Fecha desde"), true},
               ListingDate{"feh", QStringLiteral("Fecha hasta"), true}};
    d.select = [](PublicVariables& v) -> ListingSelection {
        table::Table critico = readTable(tables::critico());
        table::Table stock = readTable(tables::stock());
        // One selection yields two tables. critian2 becomes the main result, matching workTable
        // below, and critian1 travels with it as an extra work table under its own name.
        Critian c = selectCritian(critico, stock, periodOf(v));
        ListingSelection s(std::move(c.critian2));
        s.workTables.emplace_back(workTable("critian1"), std::move(c.critian1));
        return s;
    };
    d.workTable = workTable("critian2");
    d.layout = layout("critian2");
    d.variables = {"fed", "feh"};
    return d;
}

ListingDeclaration sto_est011Listing() {
    ListingDeclaration d;
    d.form = "sto_est011";
    d.caption = QStringLiteral("Listado Valorizado de Productos Vendidos");
    d.dateRange = true;
    // No ListingDate entry names fed and feh here, so they are declared explicitly; periodOf reads
    // both.
    d.declares = {{"fed", report::Value::date({})}, {"feh", report::Value::date({})}};
    d.select = [](PublicVariables& v) -> ListingSelection {
        table::Table movim = readTable(invoicing::tables::movim());
        table::Table stock = readTable(tables::stock());
        return selectTest011(movim, stock, periodOf(v));
    };
    d.workTable = workTable("test011");
    d.layout = layout("Rest011");
    d.variables = {"fed", "feh"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    return ownButtons(std::move(d), QStringLiteral("Config.Impresora"));
}

// Starts from the sto_est011 declaration and replaces the form name, caption, selection, work
// table, layout and printer caption. The date range, declared variables, empty policy and close
// box setting are inherited, so a change to those in sto_est011 changes this listing too.
ListingDeclaration sto_est012Listing() {
    ListingDeclaration d = sto_est011Listing();
    d.form = "sto_est012";
    d.caption = QStringLiteral("Listado Valorizado de Prod.Ingresados");
    d.select = [](PublicVariables& v) -> ListingSelection {
        table::Table critico = readTable(tables::critico());
        table::Table stock = readTable(tables::stock());
        return selectTest012(critico, stock, periodOf(v));
    };
    d.workTable = workTable("test012");
    d.layout = layout("Rsto012");
    // Relies on sto_est011Listing having filled the buttons through ownButtons; without that there
    // would be no buttons object to reach into.
    d.buttons->printer = QStringLiteral("Conf.Impres");
    return d;
}

QWidget* open_sto_sto07() {
    return opened(sto_sto07Listing());
}
QWidget* open_sto_sto03v() {
    return opened(sto_sto03vListing());
}
QWidget* open_frm_critian() {
    return opened(frm_critianListing());
}
QWidget* open_sto_est011() {
    return opened(sto_est011Listing());
}
QWidget* open_sto_est012() {
    return opened(sto_est012Listing());
}

}  // namespace korvex::stock::forms
