/*
 * Provides two sales listings, one by seller and one for a single laboratory. The first is a plain
 * ListingForm whose ranges come from its declared inputs. The second adds a laboratory row and a
 * button that fills the public variables cdla and nlab, which its selection and layout then use.
 * Both selections read the period from fed and feh and open their tables afresh at each run.
 */
#include "stock/forms/sales_statistics.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/codepage.h"
#include "shell/core/tables.h"
#include "stock/core/sales_statistics.h"
#include "stock/core/tables.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::ListingDate;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;
using report::Value;

namespace {

// Opens by path alone, which is enough for reading rows. chooseLaboratory passes the table
// definition as well, because it needs an index order.
table::Table readTable(const table::TableDef& def) {
    return table::Table::open(dataTable(def.name));
}

// Both variables must exist as dates; the dates list of each declaration here names them.
Period periodOf(PublicVariables& v) {
    return {v.date("fed").yyyymmdd, v.date("feh").yyyymmdd};
}

}  // namespace

ListingDeclaration frm_vtavendeListing() {
    ListingDeclaration d;
    d.form = "frm_vtavende";
    d.caption = QStringLiteral("Estadistica Ventas p/Vendedor");
    d.dates = {ListingDate{"fed", QStringLiteral("Fecha Desde"), true},
               ListingDate{"feh", QStringLiteral("Fecha Hasta"), true}};
    // Codes are text with leading zeros, two characters for sellers and three for laboratories.
    // The defaults 01 to 99 and 001 to 999 take in every such numeric code except 00 and 000.
    d.inputs = {
        ListingInput{
            "vended", QStringLiteral("Vendedores Desde"), 2, QStringLiteral("01"), true, {}},
        ListingInput{
            "vendeh", QStringLiteral("Vendedores Hasta"), 2, QStringLiteral("99"), true, {}},
        ListingInput{
            "labd", QStringLiteral("Laboratorio Desde"), 3, QStringLiteral("001"), false, {}},
        ListingInput{
            "labh", QStringLiteral("Laboratorio Hasta"), 3, QStringLiteral("999"), false, {}},
    };
    d.select = [](PublicVariables& v) -> ListingSelection {
        table::Table movim = readTable(invoicing::tables::movim());
        table::Table stock = readTable(tables::stock());
        table::Table vende = readTable(shell::tables::vende());
        // The fields are filled by position: period, seller from and to, laboratory from and to.
        // The last four are all strings, so swapping two would still compile and would select the
        // wrong range.
        VtavendInputs in{periodOf(v), os::utf8ToCp1252(v.text("vended")),
                         os::utf8ToCp1252(v.text("vendeh")), os::utf8ToCp1252(v.text("labd")),
                         os::utf8ToCp1252(v.text("labh"))};
        return selectTvtavend(movim, stock, vende, in);
    };
    d.workTable = std::string(kLocalWorkFolder) + "\\TVTAVEND";
    d.layout = "\\korvex\\reports\\vtavende";
    d.variables = {"fed", "feh", "vended", "vendeh", "labd", "labh"};
    d.emptyText = QStringLiteral("Sin Datos para Analizar");
    d.emptyTitle = korvex::forms::kMensajesDelSistemaMixedCase;
    d.windowCloseBox = false;
    return d;
}

QWidget* open_frm_vtavende() {
    // The masks can be set only once the form has created its inputs. The names in the loop must
    // match declared inputs, since the result of input() is used without a check.
    auto* form =
        new korvex::forms::ListingForm(frm_vtavendeListing(), korvex::forms::listingServices());
    // The laboratory codes are digits only.
    for (const char* lab : {"labd", "labh"})
        form->input(lab)->setInputMask(QStringLiteral("999"));
    return form;
}

ListingDeclaration frm_labvendidoListing() {
    ListingDeclaration d;
    d.form = "frm_labvendido";
    d.caption = QStringLiteral("Ventas x Laboratorios");
    d.gradient = false;
    d.dates = {ListingDate{"fed", QStringLiteral("Fecha Desde"), true},
               ListingDate{"feh", QStringLiteral("Fecha Hasta"), true}};
    // cdla and nlab start empty and stay so until a laboratory is chosen; nreg starts at 0 and
    // receives the row count of each run.
    d.declares = {{"cdla", Value::text("")},
                  {"nlab", Value::text("")},
                  {"nreg", Value::number(report::Decimal::of(0, 0))}};
    d.select = [](PublicVariables& v) -> ListingSelection {
        table::Table movim = readTable(invoicing::tables::movim());
        table::Table stock = readTable(tables::stock());
        // Nothing stops a run without a chosen laboratory; the selection then gets an empty code.
        table::Result rows =
            selectTmplab(movim, stock, os::utf8ToCp1252(v.text("cdla")), periodOf(v));
        // Set before the rows are handed over, so the count belongs to this very result: 12 rows
        // store 12 with no decimals, and an empty result stores 0.
        v.set("nreg",
              Value::number(report::Decimal::of(static_cast<std::int64_t>(rows.rowCount()), 0)));
        return rows;
    };
    d.workTable = std::string(kLocalWorkFolder) + "\\tmplab";
    d.layout = "\\korvex\\reports\\labvendi";
    d.variables = {"fed", "feh", "cdla", "nlab", "nreg"};
    d.emptyText = QStringLiteral("sin datos para listar");
    d.emptyTitle = QString();  // a plain box, no title of its own
    return d;
}

frm_labvendido::frm_labvendido(QWidget* parent)
    : korvex::forms::ListingForm(frm_labvendidoListing(), korvex::forms::listingServices(),
                                 parent) {
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("cdla"));
    // Read-only, so the code shown can come only from the list and stays in step with the public
    // variable.
    code_->setReadOnly(true);
    code_->setMaxLength(3);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("nlab"));
    name_->setReadOnly(true);
    buscar_ = new QPushButton(QStringLiteral("Buscar"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(code_);
    row->addWidget(name_);
    row->addWidget(buscar_);
    // Row 0 places the laboratory above the rows the base class has already added.
    fields()->insertRow(0, QStringLiteral("Laboratorio"), row);
    connect(buscar_, &QPushButton::clicked, this, [this] { chooseLaboratory(); });
}

// Reads all laboratories into a list, lets the operator pick one and records it in the public
// variables and the fields. A cancelled pick changes nothing, so the button can be used again.
void frm_labvendido::chooseLaboratory() {
    korvex::forms::guarded("frm_labvendido.Buscar", [&] {
        // Another laboratory needs the form opened again.
        if (chosen_)
            return;
        table::Table labor = table::Table::open(dataTable(tables::labor().name), tables::labor());
        // The order has to be set before first(), since the list is built in the order the table
        // is walked.
        labor.setOrder("LAB2");
        std::vector<std::pair<std::string, std::string>> labs;
        QStringList entries;
        for (bool more = labor.first(); more; more = labor.next()) {
            const std::string code =
                os::cp1252ToUtf8(table::trimRight(labor.record().raw("CODLAB")));
            const std::string name =
                os::cp1252ToUtf8(table::trimRight(labor.record().raw("NOMLAB")));
            // Both lists grow together, so a position in the displayed list is also the position
            // in labs. Code 017 with name NORTE is shown as "017-NORTE"; the pick is resolved by
            // position, so a hyphen inside a name does no harm.
            labs.emplace_back(code, name);
            entries << QString::fromStdString(code + "-" + name);
        }
        std::optional<int> pick =
            korvex::forms::interaction().pickList(QStringLiteral("Laboratorios"), entries);
        // Covers a cancelled pick and any index outside labs; with an empty table every index is
        // outside.
        if (!pick || *pick < 0 || *pick >= static_cast<int>(labs.size()))
            return;
        const auto& [code, name] = labs[static_cast<std::size_t>(*pick)];
        PublicVariables& vars = korvex::forms::publicVariables();
        // The selection reads these variables; the two fields below only display the choice.
        vars.setText("cdla", code);
        vars.setText("nlab", name);
        code_->setText(QString::fromStdString(code));
        name_->setText(QString::fromStdString(name));
        // Set after the variables and fields, so a failure before this point leaves the form open
        // to another pick.
        chosen_ = true;
        if (auto* from = date("fed"))
            from->setFocus();
    });
}

}  // namespace korvex::stock::forms
