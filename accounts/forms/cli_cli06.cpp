/*
 * Builds the listing form for a customer's purchases in a period and adds a customer lookup to its
 * code box. The declaration is filled first and moved into the form; at a run its select callback
 * reads the code and period from the public variables and opens its tables. The lookup is
 * separate: it runs when the code box is left with Enter and writes straight into the two boxes.
 * Both callbacks keep only the pointer to the path mapper, so a mapper passed in has to outlive
 * the form.
 */
#include "accounts/forms/cli_cli06.h"

#include "accounts/core/cli06_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/listing_form.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/table/seek_key.h"
#include "shell/core/folders.h"
#include "stock/core/tables.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

// What Enter in the code box does, as the lookup rule says.
void lookUp(korvex::forms::TextBox* code, korvex::forms::TextBox* name,
            korvex::forms::Interaction& ui, const os::PathMapper& paths) {
    // Raw table fields are CP1252 and the box holds Unicode, so the text is converted before it is
    // compared or sought; fill converts the other way.
    const std::string typed = os::utf8ToCp1252(code->text().toStdString());
    table::Table cliente = openListingTable(tables::cliente(), shell::kLegacyDataFolder, paths);
    auto fill = [&](const table::Record& r) {
        code->setText(QString::fromStdString(os::cp1252ToUtf8(table::trimRight(r.raw("CLICOD")))));
        name->setText(QString::fromStdString(os::cp1252ToUtf8(table::trimRight(r.raw("CLINOM")))));
    };
    if (cli06LookupOf(typed) == Cli06Lookup::ByName) {
        cliente.setOrder("CLI2");
        std::vector<table::Record> rows;
        QStringList lines;
        // From the first name at or after the text, in name order.
        const std::string from(table::trimRight(typed));
        // Names below the text are skipped one by one instead of seeking, so a text that matches
        // no name exactly still starts at the next one: with "GOM", "GARCIA" is passed over and
        // "GOMEZ" is listed. The comparison is by bytes, so case counts, and a blank text skips
        // nothing.
        for (bool on = cliente.first(); on; on = cliente.next()) {
            if (std::string(cliente.record().raw("CLINOM")) < from) {
                continue;
            }
            // rows and lines grow together, so the index picked from the list is also the index of
            // the record.
            rows.push_back(cliente.record());
            lines << QString::fromStdString(
                os::cp1252ToUtf8(std::string(cliente.record().raw("CLICOD")) + " " +
                                 std::string(table::trimRight(cliente.record().raw("CLINOM")))));
        }
        std::optional<int> picked =
            ui.pickList(QStringLiteral("Seleccione con la Barra y Presione <ENTER>"), lines, 0);
        if (picked && *picked >= 0 && static_cast<std::size_t>(*picked) < rows.size()) {
            fill(rows[static_cast<std::size_t>(*picked)]);
        } else {
            code->clear();
            name->clear();
        }
        return;
    }
    // Blanks are dropped everywhere, not just at the end: "12 3" is sought as "123".
    std::string key = typed;
    std::erase(key, ' ');
    cliente.setOrder("CLI1");
    if (cliente.seek(key)) {
        fill(cliente.record());
        return;
    }
    code->clear();
    name->clear();
    ui.tell(QStringLiteral("NO EXISTE ESE CLIENTE"), QStringLiteral("MENSAJES DEL ZEP"));
}

}  // namespace

korvex::forms::ListingForm* open_cli_cli06(korvex::forms::ListingServices services,
                                           const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "cli_cli06";
    d.caption = QStringLiteral("Detalle de Cta.Cte.");
    d.dateRange = true;
    d.inputs = {
        ListingInput{"cdl", QStringLiteral("Cod.Cliente"), 4, {}, true, {}},
        ListingInput{"nom", QStringLiteral("Cliente"), 0, {}, false, {}},
    };
    d.select = [paths](PublicVariables& v) -> ListingSelection {
        const os::PathMapper& mapper = mapperOr(paths);
        table::Table movim =
            openListingTable(invoicing::tables::movim(), shell::kLegacyDataFolder, mapper);
        table::Table stock =
            openListingTable(stock::tables::stock(), shell::kLegacyDataFolder, mapper);
        return selectCli06(movim, stock, {os::utf8ToCp1252(v.text("cdl")), periodOf(v)});
    };
    d.workTable = "\\korvex\\data\\tcli06";
    d.layout = "\\korvex\\reports\\cli06";
    d.variables = {"fed", "feh", "cdl", "nom"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    auto* form = new korvex::forms::ListingForm(std::move(d), services);
    form->setObjectName(QStringLiteral("cli_cli06"));
    // From an empty date to today.
    form->dates()->Text1()->setDate(report::Date{});
    form->dates()->Text2()->setDate(report::Date{os::clock().now().yyyymmdd()});
    korvex::forms::TextBox* code = form->input("cdl");
    korvex::forms::TextBox* name = form->input("nom");
    name->setReadOnly(true);
    // The handler runs after this function has returned, so it keeps the pointer itself; when it
    // is null, the program's interaction is fetched at the time of the lookup.
    korvex::forms::Interaction* ui = services.ui;
    QObject::connect(code, &korvex::forms::TextBox::left, form, [=](korvex::forms::LeaveKey key) {
        if (key != korvex::forms::LeaveKey::Enter) {
            return;
        }
        // The lookup opens a table, which can fail, and it runs inside a Qt slot, so errors are
        // kept from passing into the event loop.
        korvex::forms::guarded("cli_cli06.Text1", [&] {
            lookUp(code, name, ui ? *ui : korvex::forms::interaction(), mapperOr(paths));
        });
    });
    return form;
}

}  // namespace korvex::accounts::forms
