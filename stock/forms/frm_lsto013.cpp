/*
 * Declares a listing of movements by date and voucher and adds a supplier row to its form. The
 * listing side is data plus a select function that turns the public variables into inputs for
 * selectLcritico. The supplier side keeps "clD" and "nOM" in step with two read-only boxes; both
 * go to the report layout, but the selection does not read them. A blank "clD" is what tells
 * chooseSupplier that nobody has been chosen yet.
 */
#include "stock/forms/frm_lsto013.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/codepage.h"
#include "purchasing/core/tables.h"
#include "stock/core/log_listings.h"
#include "stock/core/tables.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::ListingDate;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;
using report::Value;

ListingDeclaration frm_lsto013Listing() {
    ListingDeclaration d;
    d.form = "frm_lsto013";
    d.caption = QStringLiteral("Listado por NroFactura ");
    d.dates = {ListingDate{"fed", QStringLiteral("Fecha Ingreso"), true}};
    // Built apart from the list below because `number` is set after the braces.
    ListingInput number{"nrof", QStringLiteral("Nro Factura"), 8, QStringLiteral("0"), false, {}};
    number.number = true;
    d.inputs = {ListingInput{"tem", QStringLiteral("Punto"), 4, QString(), false, {}}, number};
    // Blanks rather than empty texts, four and thirty wide; chooseSupplier trims the code before
    // testing it for this reason.
    d.declares = {{"clD", Value::text(std::string(4, ' '))},
                  {"nOM", Value::text(std::string(30, ' '))}};
    d.select = [](PublicVariables& v) -> ListingSelection {
        table::Table critico = table::Table::open(dataTable(tables::critico().name));
        table::Table stock = table::Table::open(dataTable(tables::stock().name));
        // The report and table libraries each have a decimal type, so units and scale are carried
        // over separately: 1234 without decimals becomes units 1234, scale 0, with no rounding.
        const report::Decimal n = v.get("nrof").asNumber();
        Lsto013Inputs in{v.date("fed").yyyymmdd, os::utf8ToCp1252(v.text("tem")),
                         table::Decimal(n.units, n.decimals)};
        return selectLcritico(critico, stock, in);
    };
    // In the workstation's own work folder, like every other work table: in
    // the shared folder two stations' runs would overwrite each other's.
    d.workTable = std::string(kLocalWorkFolder) + "\\lcritico";
    d.layout = "\\korvex\\reports\\LSTO013";
    d.variables = {"fed", "tem", "nrof", "clD", "nOM"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    return d;
}

frm_lsto013::frm_lsto013(QWidget* parent)
    : korvex::forms::ListingForm(frm_lsto013Listing(), korvex::forms::listingServices(), parent) {
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("clD"));
    code_->setReadOnly(true);
    // As wide as the blank "clD" is declared.
    code_->setMaxLength(4);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("nOM"));
    name_->setReadOnly(true);
    buscar_ = new QPushButton(QStringLiteral("Buscar"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(code_);
    row->addWidget(name_);
    row->addWidget(buscar_);
    fields()->insertRow(0, QStringLiteral("Proveedor"), row);
    connect(buscar_, &QPushButton::clicked, this, [this] { chooseSupplier(); });
}

// Works in two ways, depending on "clD". While it is blank the user picks from the list; after
// that the stored code is looked up again, which brings the name up to date. No path here blanks
// the code, so the list does not return after a choice until something else clears it.
void frm_lsto013::chooseSupplier() {
    korvex::forms::guarded("frm_lsto013.Buscar", [&] {
        PublicVariables& vars = korvex::forms::publicVariables();
        table::Table prove = table::Table::open(dataTable(purchasing::tables::prove().name),
                                                purchasing::tables::prove());
        const std::string chosen = vars.text("clD");
        // Sets the variables and the boxes together, so the report prints what the form shows. The
        // fields go in untrimmed, at full width.
        auto show = [&](const table::Record& r) {
            const std::string code = os::cp1252ToUtf8(r.raw("PROCOD"));
            const std::string name = os::cp1252ToUtf8(r.raw("PRORAZ"));
            vars.setText("clD", code);
            vars.setText("nOM", name);
            code_->setText(QString::fromStdString(code));
            name_->setText(QString::fromStdString(name));
        };
        if (table::trimRight(chosen).empty()) {
            prove.setOrder("PRO2");
            // Copies of the records, parallel to `names`, so the picked index finds its record
            // without moving in the table again.
            std::vector<table::Record> rows;
            QStringList names;
            for (bool more = prove.first(); more; more = prove.next()) {
                rows.push_back(prove.record());
                names << QString::fromStdString(
                    os::cp1252ToUtf8(table::trimRight(prove.record().raw("PRORAZ"))));
            }
            // No answer or an index outside the list changes neither variables nor boxes.
            std::optional<int> pick =
                korvex::forms::interaction().pickList(QStringLiteral("Proveedores"), names);
            if (!pick || *pick < 0 || *pick >= static_cast<int>(rows.size()))
                return;
            show(rows[static_cast<std::size_t>(*pick)]);
            return;
        }
        // The order must be set before seek, which searches by the active one; the list above uses
        // PRO2 instead.
        prove.setOrder("PRO1");
        // The variable holds UTF-8 and the table code page 1252, hence the conversion. When the
        // code is gone the message appears and the previous code and name stay.
        if (!prove.seek(os::utf8ToCp1252(chosen), table::SeekRule::Exact)) {
            korvex::forms::interaction().waitMessage(QStringLiteral("NO EXISTE ESE PROVEED"));
            return;
        }
        show(prove.record());
    });
}

}  // namespace korvex::stock::forms
