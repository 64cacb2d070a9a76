/*
 * Adds order and workplace controls to a listing form and prints the customer listing with what
 * they say at that moment. The constructor gives the base a declaration without a select callback
 * and makes imprimir the run action. That method asks for the workplace if wanted, publishes the
 * text for the order, completes a copy of the declaration and hands it to runListing. The public
 * variables carry the workplace back from the picker and the order's text to the layout.
 */
#include "accounts/forms/cli_liscli.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "accounts/core/liscli_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/cli_reparticion.h"
#include "accounts/forms/listing_tables.h"
#include "platform/forms/error_boundary.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::PublicVariables;

namespace {

ListingDeclaration declaration() {
    ListingDeclaration d;
    d.form = "cli_liscli";
    d.caption = QStringLiteral("Listado Clientes Cte.Cte");
    d.buttons = korvex::forms::ListingButtons{
        QStringLiteral("Imprimir"), QStringLiteral("Conf.Impr."), QStringLiteral("Cerrar")};
    // selrepa has to be declared because the picker's constructor fetches it and raises
    // VariableError when it does not exist.
    d.declares = {{"selrepa", report::Value::text(" ")},
                  {"tip_listado", report::Value::text("NUMERICO")}};
    d.layout = "\\korvex\\reports\\cli_liscli";
    d.variables = {"tip_listado"};
    // Without a workplace an empty table previews an empty report; the
    // workplace case says so instead (set per run).
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    return d;
}

}  // namespace

cli_liscli::cli_liscli(korvex::forms::ListingServices services, const os::PathMapper* paths,
                       QWidget* parent)
    : ListingForm(declaration(), services, parent), services_(services), paths_(paths) {
    setObjectName(QStringLiteral("cli_liscli"));
    setWindowModality(Qt::ApplicationModal);
    auto* order = new QHBoxLayout;
    byCode_ = new QRadioButton(QStringLiteral("Código Cliente"), this);
    byName_ = new QRadioButton(QStringLiteral("Apellido y Nombre"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(byCode_);
    group->addButton(byName_);
    byCode_->setChecked(true);
    order->addWidget(byCode_);
    order->addWidget(byName_);
    fields()->addRow(order);
    reparticion_ = new QComboBox(this);
    reparticion_->addItems({QStringLiteral("No"), QStringLiteral("Si")});
    fields()->addRow(QStringLiteral("Reparticion"), reparticion_);
    workplace_ = new QLineEdit(this);
    workplace_->setReadOnly(true);
    workplace_->setEnabled(false);  // until a workplace has been chosen
    fields()->addRow(workplace_);
    setRunAction([this] { imprimir(); });
    if (QPushButton* setup = printerButton()) {
        // The printer setup dialog, not the printer choice of the default button.
        QObject::disconnect(setup, &QPushButton::clicked, nullptr, nullptr);
        // Connected only after the disconnect, which drops every handler of clicked and would take
        // this one with it.
        connect(setup, &QPushButton::clicked, this, [this] {
            korvex::forms::guarded("cli_liscli.ConfImpr", [this] {
                (services_.ui ? *services_.ui : korvex::forms::interaction()).pageSetup();
            });
        });
    }
}

// The picker and the order's text both go through here, so they use the same set of variables.
PublicVariables& cli_liscli::vars() const {
    return services_.vars ? *services_.vars : korvex::forms::publicVariables();
}

void cli_liscli::imprimir() {
    PublicVariables& v = vars();
    LiscliInputs in;
    in.order = byCode_->isChecked() ? CustomerOrder::ByCode : CustomerOrder::ByName;
    // Index 1 is "Si", by the order in which the constructor adds the items.
    const bool byWorkplace = reparticion_->currentIndex() == 1;
    if (byWorkplace) {
        v.setText("selrepa", " ");
        cli_reparticion picker(v, shell::kLegacyDataFolder, mapperOr(paths_), this);
        picker.run();
        workplace_->setText(QString::fromStdString(v.text("selrepa")));
        workplace_->setEnabled(true);
        // Only the encoding changes. The text is not trimmed, because its trailing blanks count
        // when it is compared with clitrab.
        in.workplace = os::utf8ToCp1252(v.text("selrepa"));
    }
    v.setText("tip_listado", tipListado(in.order));
    // A copy, so the policy for an empty result set further down holds for this run alone: after a
    // run with "Si", one with "No" previews an empty report again.
    ListingDeclaration d = listing();
    const os::PathMapper* paths = paths_;
    d.select = [paths, in](PublicVariables&) -> korvex::forms::ListingSelection {
        table::Table cliente =
            openListingTable(tables::cliente(), shell::kLegacyDataFolder, mapperOr(paths));
        return selectLiscli(cliente, in);
    };
    if (byWorkplace) {
        d.empty = korvex::forms::EmptyPolicy::Message;
        d.emptyText = QStringLiteral("Reparticion sin Clientes");
        d.emptyTitle = QStringLiteral("Mensajes del Sistema");
    }
    // Cleared first, so that if runListing throws, lastPrint() is empty instead of still showing
    // the run before.
    lastPrint_.reset();
    lastPrint_ = korvex::forms::runListing(d, services_);
}

}  // namespace korvex::accounts::forms
