/*
 * Builds a one-date listing form whose run also depends on a workplace chosen in the form's own
 * controls. The run action checks the date, copies the choice into a shared holder and starts the
 * run; the select function then reads the date from the public variables and the workplace from
 * the holder. The holder must be filled before the run, or the selection would use the choice of
 * an earlier one.
 */
#include "accounts/forms/frm_cli080.h"

#include <QFormLayout>
#include <QLineEdit>
#include <memory>

#include "accounts/core/cli080_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "accounts/forms/workplace_choice.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/listing_form.h"
#include "platform/forms/titles.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

QWidget* open_frm_cli080(korvex::forms::ListingServices services, const os::PathMapper* paths) {
    // What the run reads of the form's own controls: the workplace, or none with "No".
    auto workplace = std::make_shared<std::optional<std::string>>();
    ListingDeclaration d;
    d.form = "frm_cli080";
    d.caption = QStringLiteral("Listado Ventas Diarias de Ctas Corrientes");
    d.dates = {{"fed", QStringLiteral("Fecha"), true}};
    d.declares = {{"selrepa", report::Value::text(" ")}};
    // Captures the holder by shared pointer, so it sees the value written by the run action and
    // keeps it alive as long as the declaration.
    d.select = [paths, workplace](PublicVariables& v) -> ListingSelection {
        const os::PathMapper& mapper = mapperOr(paths);
        table::Table ctacli =
            openListingTable(invoicing::tables::ctacli(), shell::kLegacyDataFolder, mapper);
        table::Table cliente =
            openListingTable(tables::cliente(), shell::kLegacyDataFolder, mapper);
        return selectCli080(ctacli, cliente, {v.fed().yyyymmdd, *workplace});
    };
    d.layout = "\\korvex\\reports\\CLI080CHR";
    d.variables = {"fed"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    d.closesAfterRun = true;
    // `services` is copied here, not moved, because its `vars` and `ui` are still read below.
    auto* form = new korvex::forms::ListingForm(std::move(d), services);
    form->setObjectName(QStringLiteral("frm_cli080"));
    const WorkplaceChoice workplaceChoice =
        addWorkplaceChoice(form, "frm_cli080", services.vars, paths, QString(), false);
    korvex::forms::Interaction* ui = services.ui;
    // With an empty date the form closes without running, so the user must open it again to try
    // another date.
    form->setRunAction([=] {
        if (form->date("fed")->isEmptyDate()) {
            (ui ? *ui : korvex::forms::interaction())
                .tell(QStringLiteral("TIENE QUE SELECCIONAR EL PERIODO"),
                      korvex::forms::kMensajesDelSistema);
            form->close();
            return;
        }
        *workplace = workplaceChoice.workplace();
        form->run();
    });
    return form;
}

}  // namespace korvex::accounts::forms
