/*
 * Sets up the purchase VAT listing as a declaration for the shared listing form, then adds a
 * voucher type button and two boxes to that form's fields. Data passes between the parts through
 * the public variables: the picker's result is read back from `vuelta1` and `descrip`, the dates
 * are put there by runChecked, and the selection reads them when it runs. The bar's second command
 * is routed through runChecked, which goes on to the inherited run() only while `vuelta1` is "1".
 */
#include "purchasing/forms/frm_pro11.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/public_variables.h"
#include "purchasing/core/pro11_selection.h"
#include "purchasing/core/tables.h"
#include "purchasing/forms/purchasing_services.h"
#include "purchasing/forms/sel_comprov.h"
#include "shell/core/folders.h"

namespace korvex::purchasing::forms {

using korvex::forms::guarded;
using korvex::forms::ListingDeclaration;
using korvex::forms::PublicVariables;
using report::Value;

namespace {

const QString kTitle = korvex::forms::kMensajesDelSistemaMixedCase;

}  // namespace

ListingDeclaration frm_pro11::declaration(const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "frm_pro11";
    d.caption = QStringLiteral("Listado Iva Compras ");
    d.dateRange = true;
    // Runs at selection time, not when the declaration is built. `paths` is captured as a pointer,
    // so a mapper passed in must outlive the declaration; null falls back to the program's mapper
    // at each run.
    d.select = [paths](PublicVariables& v) {
        const os::PathMapper& map = paths ? *paths : os::paths();
        auto legacy = [&](const char* name) {
            return map.mapFile(std::string(shell::kLegacyDataFolder) + "\\" + name, ".dbf");
        };
        // Both tables are locals of the lambda, so the selection must hold its own rows by the
        // time it is returned.
        table::Table ctapro = table::Table::open(legacy("CTAPRO"), tables::ctapro());
        table::Table prove = table::Table::open(legacy("PROVE"), tables::prove());
        v.setText("detalle", v.text("descrip"));
        const Pro11Inputs in{stored(QString::fromStdString(v.text("tipo"))), v.fed().yyyymmdd,
                             v.feh().yyyymmdd};
        return korvex::forms::ListingSelection(pro11Selection(ctapro, prove, in));
    };
    d.workTable = "c:\\korvex\\data\\tpro11";
    d.layout = "\\korvex\\reports\\tpro11";
    d.variables = {"fed", "feh", "detalle", "tipo", "descrip"};
    d.emptyText = QStringLiteral("Sin Datos Iva Compras para Informar");
    d.emptyTitle = kTitle;
    // The picker's flag starts at "0" at every opening: a run needs a type
    // chosen in this window.
    d.declares = {{"vuelta1", Value::text("0")},
                  {"tipo", Value::text("")},
                  {"descrip", Value::text("")},
                  {"multip", Value::number(report::Decimal::of(0, 0))},
                  {"detalle", Value::text("")}};
    d.windowCloseBox = false;
    return d;
}

// `services` is copied into services_ because the base class needs it too. variables() reads
// services_, so it works in this body but not in the base's initializer.
frm_pro11::frm_pro11(korvex::forms::ListingServices services, QWidget* parent)
    : ListingForm(declaration(services.paths), services, parent), services_(services) {
    PublicVariables& v = variables();
    // The hand-over of the calendar picker, prepared though nothing here
    // opens it.
    v.setDate("fecha", report::Date{});
    v.setText("cie_cale", "N");

    auto* typeRow = new QHBoxLayout;
    tipoButton_ = new QPushButton(QStringLiteral("Tipo.Cpbt"), this);
    tipoButton_->setAutoDefault(false);
    tipoName_ = new korvex::forms::TextBox(this);
    tipoName_->setObjectName(QStringLiteral("tipoName"));
    tipoName_->setReadOnly(true);
    typeRow->addWidget(tipoButton_);
    typeRow->addWidget(tipoName_);
    fields()->addRow(QStringLiteral("Tip.Cpbt"), typeRow);
    nroHoja_ = new korvex::forms::TextBox(this);
    nroHoja_->setObjectName(QStringLiteral("nroHoja"));
    nroHoja_->setText(QStringLiteral("0"));
    fields()->addRow(QStringLiteral("Nro Hoja"), nroHoja_);

    // Opening a table can throw, and an exception must not leave a slot into Qt's event loop,
    // hence the guard around each action.
    connect(tipoButton_, &QPushButton::clicked, this,
            [this] { guarded("frm_pro11.TipoCpbt", [this] { chooseType(); }); });
    bar()->setCommand2Action([this] { guarded("frm_pro11.Command2", [this] { runChecked(); }); });
}

// Picker, check and setup all go through here, so that they share one set of variables whether or
// not the caller supplied its own.
PublicVariables& frm_pro11::variables() const {
    return services_.vars ? *services_.vars : korvex::forms::publicVariables();
}

void frm_pro11::chooseType() {
    table::Table comProv = table::Table::open(legacyTable("COM_PROV"), tables::comProv());
    sel_comprov picker(variables(), comProv, this);
    // "Cerrar" sets the flag to "0": the next run asks for a type again,
    // while the box keeps showing the earlier name.
    if (picker.run() && variables().text("vuelta1") == "1")
        tipoName_->setText(QString::fromStdString(variables().text("descrip")));
}

void frm_pro11::runChecked() {
    // Committed first, so that a date still being typed is taken up before date() is read. The
    // period is stored even when the run is then refused.
    dates()->Text1()->commit();
    dates()->Text2()->commit();
    variables().setPeriod(dates()->Text1()->date(), dates()->Text2()->date());
    // Tests the flag, not the name box, whose text may be left from an earlier choice.
    if (variables().text("vuelta1") != "1") {
        korvex::forms::Interaction& ui =
            services_.ui ? *services_.ui : korvex::forms::interaction();
        ui.tell(QStringLiteral("DEBE SELECCIONAR FACTURAS Ó N.CR-N.DB"), kTitle);
        return;
    }
    run();
}

}  // namespace korvex::purchasing::forms
