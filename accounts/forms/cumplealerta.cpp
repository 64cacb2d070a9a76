/*
 * Shows the customers whose birthday is today in a grid and prints such a list on request. Both
 * uses go through birthdays, which opens the customer table and asks the clock for the date: the
 * constructor calls it for the grid, and the select callback calls it again at a run. The printed
 * rows are therefore not the ones on screen; a customer changed in between, or a screen left open
 * past midnight, can give a different list.
 */
#include "accounts/forms/cumplealerta.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "accounts/core/liscli_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/error_boundary.h"
#include "platform/os/clock.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::PublicVariables;

namespace {

// The system date at the moment of asking: the box is for display only.
std::string today() {
    return os::clock().now().yyyymmdd();
}

table::Result birthdays(const os::PathMapper* paths) {
    table::Table cliente =
        openListingTable(tables::cliente(), shell::kLegacyDataFolder, mapperOr(paths));
    return selectCumplemes(cliente, today());
}

ListingDeclaration declaration(const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "cumplealerta";
    d.caption = QStringLiteral("Cumple Alerta");
    d.buttons = korvex::forms::ListingButtons{
        QStringLiteral("Imprimir"), QStringLiteral("Conf.Impr."), QStringLiteral("Salir")};
    d.select = [paths](PublicVariables&) -> korvex::forms::ListingSelection {
        return birthdays(paths);
    };
    d.layout = "\\korvex\\reports\\cumplealerta";
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    d.closesAfterRun = true;
    return d;
}

}  // namespace

cumplealerta::cumplealerta(korvex::forms::ListingServices services, const os::PathMapper* paths,
                           QWidget* parent)
    : ListingForm(declaration(paths), services, parent), services_(services) {
    setObjectName(QStringLiteral("cumplealerta"));
    auto* label = new QLabel(QStringLiteral("Feliz Cumpleaños!!!!!!!!!!"), this);
    fields()->addRow(label);
    fecha_ = new QLineEdit(this);
    fecha_->setReadOnly(true);
    const std::string t = today();
    // Rearranges yyyymmdd by position: "20240307" gives "07" from 6, "03" from 4 and "2024" from
    // 0, shown as "07/03/2024".
    fecha_->setText(
        QString::fromStdString(t.substr(6, 2) + "/" + t.substr(4, 2) + "/" + t.substr(0, 4)));
    fields()->addRow(fecha_);
    list_ = new korvex::forms::DataGrid(this);
    fields()->addRow(list_);
    // Guarded so that a table that cannot be opened does not abort the constructor; shown_ then
    // stays null and the grid gets no dataset.
    korvex::forms::guarded("cumplealerta.Init", [&] {
        // Held by the form, since the grid is handed just a raw pointer to it.
        shown_ = std::make_unique<report::ResultDataset>(birthdays(paths));
        list_->setDataset(shown_.get(),
                          {{"clicod", QStringLiteral("Cod."), true},
                           {"clinom", QStringLiteral("Razon Social del Cliente"), true},
                           {"clidom", QStringLiteral("Domicilio"), true},
                           {"clitel1", QStringLiteral("Telefono"), true}});
    });
    if (QPushButton* setup = printerButton()) {
        // The printer setup dialog, not the printer choice of the default button.
        QObject::disconnect(setup, &QPushButton::clicked, nullptr, nullptr);
        // Goes through this to services_, because the constructor's own parameter is gone by the
        // time of a click.
        connect(setup, &QPushButton::clicked, this, [this] {
            korvex::forms::guarded("cumplealerta.ConfImpr", [this] {
                (services_.ui ? *services_.ui : korvex::forms::interaction()).pageSetup();
            });
        });
    }
}

}  // namespace korvex::accounts::forms
