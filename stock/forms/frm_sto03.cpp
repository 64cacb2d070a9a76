/*
 * Builds the price and stock listings by laboratory from one shared declaration and lets the
 * operator pick both ends of the range. A choice goes into a row's boxes and into the public
 * variable labd or labh; the boxes serve display and the check before the run, while the selection
 * reads the variables. Command2 leads to runChecked, which starts the inherited run, and the
 * declaration's select function opens STOCK and builds the rows.
 */
#include "stock/forms/frm_sto03.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "stock/core/sto03_selection.h"
#include "stock/core/tables.h"
#include "stock/forms/sel_laboratorio.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::PublicVariables;
using report::Value;

namespace {

// Indexed like boxes_ and the labels: 0 is the lower end of the range and 1 the upper, so these
// orders must change together.
const char* const kVariables[] = {"labd", "labh"};

// stockSwitch both declares the input cons and makes select read it, so the price listing does not
// ask for a variable it never declared.
ListingDeclaration laboratoryListing(const char* form, const QString& caption, const char* layout,
                                     bool stockSwitch) {
    ListingDeclaration d;
    d.form = form;
    d.caption = caption;
    if (stockSwitch) {
        d.inputs = {korvex::forms::ListingInput{
            "cons", QStringLiteral("Con Stock / Todo (S/T)"), 1, QStringLiteral("T"), true, {}}};
    }
    // The picker's results are the opener's to declare, and the codes start
    // blank at every opening.
    d.declares = {{"codlab_o", Value::text("   ")},
                  {"nomlab_o", Value::text("   ")},
                  {"vuelta", Value::text(" ")},
                  {"labd", Value::text("")},
                  {"labh", Value::text("")}};
    // The flag is captured by value because select is called after this function has returned.
    // STOCK is opened inside, so each run reads it through a fresh handle.
    d.select = [stockSwitch](PublicVariables& v) -> korvex::forms::ListingSelection {
        Sto03Inputs in;
        // Public variables hold UTF-8, so the bounds are converted to the tables' CP1252 before
        // the selection.
        in.labd = os::utf8ToCp1252(v.text("labd"));
        in.labh = os::utf8ToCp1252(v.text("labh"));
        // Any other letter than 'S' lists all.
        in.withStockOnly = stockSwitch && v.text("cons") == "S";
        table::Table stock = table::Table::open(dataTable(tables::stock().name), tables::stock());
        return selectPstock(stock, in);
    };
    d.layout = std::string("\\korvex\\reports\\") + layout;
    d.variables = {"labd", "labh", "codlab_o", "nomlab_o", "vuelta"};
    d.emptyText = QStringLiteral("Informe Sin Resultados");
    d.emptyTitle = QStringLiteral("Mensaje del Sistema Zep");
    d.windowCloseBox = false;
    return d;
}

}  // namespace

ListingDeclaration frm_sto03pListing() {
    return laboratoryListing("frm_sto03p", QStringLiteral("Listado Precios por Laboratorios"),
                             "inf_sto03p", false);
}

ListingDeclaration frm_sto03sListing() {
    return laboratoryListing("frm_sto03s", QStringLiteral("Listado Stock por Laboratorios"),
                             "inf_sto03s", true);
}

LaboratoryListingForm::LaboratoryListingForm(ListingDeclaration listing, QWidget* parent)
    : korvex::forms::ListingForm(std::move(listing), korvex::forms::listingServices(), parent) {
    const QString labels[] = {QStringLiteral("Lab.Desde"), QStringLiteral("Lab.Hasta")};
    // Positions 0 and 1 put the range above any rows the base form has already laid out. The index
    // also tells chooseLaboratory which boxes and variable to fill.
    for (int i = 0; i < 2; ++i) {
        Boxes& b = boxes_[i];
        b.code = new QLineEdit(this);
        b.code->setReadOnly(true);
        b.code->setMaxLength(3);
        b.name = new QLineEdit(this);
        b.name->setReadOnly(true);
        b.buscar = new QPushButton(QStringLiteral("Buscar"), this);
        auto* row = new QHBoxLayout;
        row->addWidget(b.code);
        row->addWidget(b.name);
        row->addWidget(b.buscar);
        fields()->insertRow(i, labels[i], row);
        connect(b.buscar, &QPushButton::clicked, this, [this, i] { chooseLaboratory(i); });
    }
    bar()->setCommand2Action([this] { runChecked(); });
}

void LaboratoryListingForm::chooseLaboratory(int which) {
    korvex::forms::guarded(listing().form + ".Buscar", [&] {
        PublicVariables& vars = korvex::forms::publicVariables();
        table::Table labor = table::Table::open(dataTable(tables::labor().name), tables::labor());
        sel_laboratorio picker(vars, labor, this);
        picker.run();
        // Only a choice ('1') fills the boxes; otherwise they stay as they were.
        if (vars.text("vuelta") != "1")
            return;
        const QString code = QString::fromStdString(vars.text("codlab_o"));
        boxes_[which].code->setText(code);
        boxes_[which].name->setText(QString::fromStdString(vars.text("nomlab_o")));
        // The variable takes the full code, not the box's text, which is cut to three characters.
        // With which = 1 the choice lands in labh and leaves labd alone.
        vars.setText(kVariables[which], vars.text("codlab_o"));
    });
}

void LaboratoryListingForm::runChecked() {
    // Becomes true only when the check has passed, so an early return or an exception starts no
    // listing.
    bool go = false;
    korvex::forms::guarded(listing().form + ".korvex.Command2", [&] {
        // Trimmed, so a code of three blanks counts as no laboratory too.
        if (boxes_[0].code->text().trimmed().isEmpty()) {
            korvex::forms::interaction().tell(QStringLiteral("Debe seleccionar Lab.Desde"),
                                              QStringLiteral("Mensajes del Zep"));
            return;
        }
        go = true;
    });
    if (go)
        run();
}

frm_sto03p::frm_sto03p(QWidget* parent) : LaboratoryListingForm(frm_sto03pListing(), parent) {}

frm_sto03s::frm_sto03s(QWidget* parent) : LaboratoryListingForm(frm_sto03sListing(), parent) {
    // A click switches between 'T' and 'S'; a letter can be typed as well.
    conStock()->installEventFilter(this);
}

bool frm_sto03s::eventFilter(QObject* watched, QEvent* event) {
    if (watched == conStock() && event->type() == QEvent::MouseButtonPress) {
        // S becomes T, and T, a blank or any other letter becomes S, so the first click on the
        // default T turns the stock filter on.
        conStock()->setText(conStock()->text() == QStringLiteral("S") ? QStringLiteral("T")
                                                                      : QStringLiteral("S"));
        return true;
    }
    return LaboratoryListingForm::eventFilter(watched, event);
}

QLineEdit* frm_sto03s::conStock() const {
    return input("cons");
}

}  // namespace korvex::stock::forms
