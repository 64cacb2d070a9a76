/*
 * Builds the form for two kinds of account statement, II and III, on top of the general listing
 * form. A declaration describes the inputs, variables, layout and row selection;
 * openStatementForm() then adds the year, the month button and the workplace choice. The month
 * button turns year and month into a period through the month table and writes it into the date
 * boxes and public variables. The run action refuses to start without a period, stores the
 * workplace in a shared cell and runs the form, whose selection callback reads that cell.
 */
#include "accounts/forms/cli_cli03ne2.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QPushButton>
#include <memory>

#include "accounts/core/cli09_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "accounts/forms/workplace_choice.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/listing_form.h"
#include "platform/forms/titles.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"
#include "shell/core/tables.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

shell::CodeTable openTabla(const os::PathMapper& paths) {
    return shell::CodeTable(
        openListingTable(shell::tables::tabla(), shell::kLegacyDataFolder, paths));
}

// The workplace arrives as a shared cell because its value isn't known yet when the declaration is
// built. The run action fills it, and the selection callback, holding the same cell, reads it
// later.
ListingDeclaration declaration(Statement statement, const os::PathMapper* paths,
                               std::shared_ptr<std::optional<std::string>> workplace) {
    const bool iii = statement == Statement::III;
    ListingDeclaration d;
    d.form = iii ? "cli_cli03nt2" : "cli_cli03ne2";
    d.caption =
        iii ? QStringLiteral("Resumen de Cuenta III") : QStringLiteral("Resumen de Cuenta II");
    d.dateRange = true;
    // The defaults run from "0001" to "9999", so leaving both boxes alone asks for the widest
    // range of these four-character codes.
    d.inputs = {
        ListingInput{"clD", QStringLiteral("Cliente Desde"), 4, QStringLiteral("0001"), false, {}},
        ListingInput{"clH", QStringLiteral("Cliente Hasta"), 4, QStringLiteral("9999"), false, {}},
    };
    d.declares = {{"aa", report::Value::text("")},         {"mes", report::Value::text("")},
                  {"_tipmes", report::Value::text("MES")}, {"_fed", report::Value::text("")},
                  {"_feh", report::Value::text("")},       {"selrepa", report::Value::text(" ")}};
    // The tables are opened inside the callback, so a run reads them as they are at that moment
    // and not as they were when the form opened.
    d.select = [statement, paths, workplace](PublicVariables& v) -> ListingSelection {
        const os::PathMapper& mapper = mapperOr(paths);
        table::Table ctacli =
            openListingTable(invoicing::tables::ctacli(), shell::kLegacyDataFolder, mapper);
        table::Table cliente =
            openListingTable(tables::cliente(), shell::kLegacyDataFolder, mapper);
        Cli0301Inputs in;
        in.statement = statement;
        // The tables hold code page 1252 text, so the typed codes are converted before they are
        // compared.
        in.codes = {os::utf8ToCp1252(v.text("clD")), os::utf8ToCp1252(v.text("clH"))};
        in.workplace = *workplace;
        in.period = periodOf(v);
        // The billing month is the four-digit year followed by the month's code. It is empty as
        // long as the month button hasn't set the two.
        in.billingMonth = v.text("aa") + v.text("mes");
        // Only statement III needs the code table; for II it isn't opened and a null pointer takes
        // its place.
        if (statement == Statement::III) {
            shell::CodeTable tabla = openTabla(mapper);
            return cli0301(ctacli, cliente, &tabla, in);
        }
        return cli0301(ctacli, cliente, nullptr, in);
    };
    if (iii) {
        d.workTable = "\\korvex\\data\\tcli03chr";
    }
    d.layout = iii ? "\\korvex\\reports\\CLI03chr2" : "\\korvex\\reports\\CLI03CHR";
    d.variables = {"fed", "feh", "clD", "clH", "aa", "mes", "_tipmes", "selrepa"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    d.closesAfterRun = true;
    d.windowCloseBox = false;
    return d;
}

}  // namespace

// The form is created without a parent, so whoever calls this takes charge of it. The handlers
// below keep the services' raw ui and vars pointers, so those objects must outlive the form. When
// either is null, the shared instance is looked up at each use.
korvex::forms::ListingForm* openStatementForm(Statement statement,
                                              korvex::forms::ListingServices services,
                                              const os::PathMapper* paths) {
    const bool iii = statement == Statement::III;
    const char* name = iii ? "cli_cli03nt2" : "cli_cli03ne2";
    // What the run reads of the form's own controls: the workplace, or none with "No".
    auto workplace = std::make_shared<std::optional<std::string>>();
    korvex::forms::Interaction* ui = services.ui;
    PublicVariables* vars = services.vars;
    auto ask = [ui]() -> korvex::forms::Interaction& {
        return ui ? *ui : korvex::forms::interaction();
    };
    auto variables = [vars]() -> PublicVariables& {
        return vars ? *vars : korvex::forms::publicVariables();
    };
    auto* form = new korvex::forms::ListingForm(declaration(statement, paths, workplace), services);
    form->setObjectName(QString::fromLatin1(name));

    // The scheme is read once, as the form opens.
    korvex::forms::guarded(std::string(name) + ".tipo_mes", [&] {
        shell::CodeTable tabla = openTabla(mapperOr(paths));
        MonthScheme scheme = tipo_mes(tabla);
        // The word is stored even when the scheme wasn't found; the message only informs, and the
        // form still opens.
        variables().setText("_tipmes", scheme.word);
        if (!scheme.found) {
            ask().waitMessage(QStringLiteral("NO SE ENCONTRO CONTROL DE MESES"));
        }
    });

    auto* year = new korvex::forms::TextBox(form);
    year->setObjectName(QStringLiteral("Año"));
    year->setMaxLength(4);
    // Admits digits only, up to 9999, and belongs to the year box, which deletes it.
    year->setValidator(new QIntValidator(0, 9999, year));
    // The first four characters of a date such as "20240315" are its year, "2024".
    year->setText(QString::fromStdString(os::clock().now().yyyymmdd().substr(0, 4)));
    form->fields()->addRow(QStringLiteral("Año"), year);
    auto* monthButton = new QPushButton(QStringLiteral("Mes y Año"), form);
    monthButton->setObjectName(QStringLiteral("Mes y Año"));
    form->fields()->addRow(monthButton);

    korvex::forms::fed_feh* dates = form->dates();
    // For statement II the dates can come only from the month button. Statement III leaves them
    // open to typing, which is why its run action checks the month as well.
    if (!iii) {
        dates->Text1()->setReadOnly(true);
        dates->Text2()->setReadOnly(true);
    }

    const WorkplaceChoice workplaceChoice =
        addWorkplaceChoice(form, name, vars, paths, QStringLiteral("Reparticion"), true);

    // The outer capture copies, since this handler runs long after the function has returned; the
    // inner one may use references because guarded() gets it within the click.
    QObject::connect(monthButton, &QPushButton::clicked, form, [=] {
        korvex::forms::guarded(std::string(name) + ".Command1", [&] {
            PublicVariables& v = variables();
            const std::string typed = year->text().trimmed().toStdString();
            // Pads the year with zeros to four digits: "24" becomes "0024" and an empty box
            // "0000". The width must be fixed because the month's code is appended to it.
            v.setText("aa", std::string(typed.size() < 4 ? 4 - typed.size() : 0, '0') + typed);
            QStringList entries;
            for (const Month& m : months()) {
                entries << QString::fromLatin1(m.entry);
            }
            // Esc shows the list again: a month must be chosen.
            std::optional<int> chosen;
            while (!(chosen = ask().pickList(
                         QStringLiteral("Seleccione con la Barra Resaltada y Presione <ENTER>"),
                         entries, 0))) {
            }
            // The list was filled in the order of months(), so the chosen position leads straight
            // back to the month. Sorting the entries for display would break this.
            v.setText("mes", months().at(static_cast<std::size_t>(*chosen)).code);
            table::Table tablames =
                openListingTable(tables::tablames(), shell::kLegacyDataFolder, mapperOr(paths));
            // The row depends on the scheme word as well as on the month, so the same month can
            // cover different days under another scheme.
            std::optional<MonthRow> row = car_mes(tablames, v.text("_tipmes"), v.text("mes"));
            if (!row) {
                ask().tell(QStringLiteral("TABLA DE MESES NO ENCONTRADA..."),
                           QStringLiteral("MENSAJES DEL KORVEX"));
                return;
            }
            v.setText("_fed", row->tabfed);
            v.setText("_feh", row->tabfeh);
            // The row gives only the ends within a year; the chosen year completes them to full
            // dates.
            Period p = statementPeriod(*row, v.text("aa"));
            dates->Text1()->setDate(report::Date{p.from});
            dates->Text2()->setDate(report::Date{p.to});
            // For II the period is final here, as its date boxes are read-only, so it goes into
            // the variables at once.
            if (!iii) {
                v.setPeriod(report::Date{p.from}, report::Date{p.to});
            }
        });
    });

    form->setRunAction([=] {
        // Statement III's billing-month types compare with aa and mes, which
        // only the month choice sets: typed dates alone are no statement.
        const bool noMonth = iii && variables().text("mes").empty();
        // Only two empty dates count as no period; a single one lets the run go on. A refusal
        // closes the form, so the operator has to open it again.
        if ((dates->Text1()->isEmptyDate() && dates->Text2()->isEmptyDate()) || noMonth) {
            ask().tell(QStringLiteral("TIENE QUE SELECCIONAR EL PERIODO"),
                       korvex::forms::kMensajesDelSistema);
            form->close();
            return;
        }
        *workplace = workplaceChoice.workplace();
        // The workplace must be stored before this call, because the selection callback reads it
        // during the run.
        form->run();
    });
    return form;
}

korvex::forms::ListingForm* open_cli_cli03ne2(korvex::forms::ListingServices services,
                                              const os::PathMapper* paths) {
    return openStatementForm(Statement::II, std::move(services), paths);
}

}  // namespace korvex::accounts::forms
