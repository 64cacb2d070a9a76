/*
 * Lists customers by a month picked from a list, with one layout for each month. The bar's button
 * asks for the month, writes its code into the month box and starts the run; the select function
 * reads that code back through the variable `mes` and uses it for both the rows and the layout.
 * The box must therefore be filled before the run.
 */
#include "accounts/forms/frm_cli09.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "accounts/core/cli09_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/listing_form.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

ListingDeclaration frm_cli09(const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "frm_cli09";
    d.caption = QStringLiteral("Clientes Con Saldos Mensuales");
    d.inputs = {
        ListingInput{"cld", QStringLiteral("Desde"), 4, QStringLiteral("0001"), false,
                     QStringLiteral("Cliente Desde")},
        ListingInput{"clh", QStringLiteral("Hasta"), 4, QStringLiteral("9999"), false,
                     QStringLiteral("Cliente Hasta")},
        ListingInput{"mes", QStringLiteral("Mes"), 2, QString(), false,
                     QStringLiteral("Mes a Seleccionar < Enter > para Seleccionar")},
    };
    d.select = [paths](PublicVariables& v) {
        Cli09Inputs in;
        in.codes = {os::utf8ToCp1252(v.text("cld")), os::utf8ToCp1252(v.text("clh"))};
        // The text must begin with a number from 1 to 12: stoi throws when there is none, and the
        // value is used as an index below.
        in.month = std::stoi(v.text("mes"));
        table::Table cliente =
            openListingTable(tables::cliente(), shell::kLegacyDataFolder, mapperOr(paths));
        ListingSelection s(selectCli09(cliente, in));
        // Months count from 1 and the table from 0, so "03" gives 3 and takes entry 2, the third
        // layout.
        s.layout = months()[static_cast<std::size_t>(in.month - 1)].layout;
        return s;
    };
    d.workTable = "\\korvex\\data\\cli09";
    d.layout = months()[0].layout;  // the run names the month's
    d.variables = {"cld", "clh"};
    return d;
}

QWidget* open_frm_cli09(korvex::forms::ListingServices services, const os::PathMapper* paths) {
    // Read before `services` is moved into the form; null is allowed and is resolved when the
    // button is pressed.
    korvex::forms::Interaction* ui = services.ui;
    auto* form = new korvex::forms::ListingForm(frm_cli09(paths), std::move(services));
    auto* name = new QLineEdit(form);
    name->setObjectName(QStringLiteral("nombremes"));
    name->setReadOnly(true);
    name->setFocusPolicy(Qt::NoFocus);
    form->fields()->addRow(QString(), name);
    korvex::forms::TextBox* month = form->input("mes");
    // `meses`: the month list until a month is chosen, then that month's
    // listing; what was typed in the month box is not read.
    form->bar()->setCommand2Action([form, month, name, ui] {
        korvex::forms::Interaction& ask = ui ? *ui : korvex::forms::interaction();
        QStringList entries;
        for (const Month& m : months()) {
            entries << QString::fromLatin1(m.entry);
        }
        std::optional<int> chosen;
        // Esc gives no value and asks again, so the loop ends only with a choice and `chosen` can
        // be read unchecked.
        while (!(chosen = ask.pickList(QStringLiteral("Meses"), entries, 0))) {
        }
        const Month& m = months().at(static_cast<std::size_t>(*chosen));
        // The code in this box is what the run reads; the name beside it is for display only.
        month->setText(QString::fromLatin1(m.code));
        name->setText(QString::fromLatin1(m.name));
        form->run();
    });
    return form;
}

}  // namespace korvex::accounts::forms
