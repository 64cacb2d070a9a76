/*
 * Lists the shares of one insurer and plan, with a form that looks both up as the user types.
 * Leaving the code box publishes the code and, on Enter, finds the insurer and then offers its
 * plans. The boxes only show what was found: the run reads `cdmu`, `tpla` and the period from the
 * public variables. Each step that changes a choice must therefore write its variable as well as
 * its box, and the form sets those variables to its starting state when it opens.
 */
#include "accounts/forms/frm_ges01.h"

#include <QFormLayout>
#include <QLabel>

#include "accounts/core/ges01_selection.h"
#include "accounts/core/insurers.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/listing_form.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/table/value.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::Interaction;
using korvex::forms::kMensajesDelSistemaMixedCase;
using korvex::forms::LeaveKey;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;
using korvex::forms::TextBox;

namespace {

// Stored fields are padded with blanks; these are dropped so that a box or list entry ends with
// its text.
QString shown(std::string_view stored) {
    return QString::fromStdString(os::cp1252ToUtf8(table::trimRight(stored)));
}

// The first three characters of the box, as stored, padded with blanks.
std::string codeOf(const TextBox* box) {
    // Converted first, so that the cut counts stored bytes: "Ñ01" is four bytes in UTF-8 but three
    // in cp1252. The box takes four characters, so "1234" becomes "123", and "AB" is filled up to
    // "AB ".
    std::string code = os::utf8ToCp1252(box->text().toStdString()).substr(0, 3);
    code.resize(3, ' ');
    return code;
}

}  // namespace

ListingDeclaration frm_ges01(const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "frm_ges01";
    d.caption = QStringLiteral("Presentacion por Plan");
    d.dateRange = true;
    d.inputs = {ListingInput{
        "porce", QStringLiteral("Porc Dto"), 6, QStringLiteral("0.00"), false, {}, true}};
    // The blanks have the stored widths, three for the insurer and one for the plan.
    d.declares = {{"cdmu", report::Value::text("   ")}, {"tpla", report::Value::text(" ")}};
    d.select = [paths](PublicVariables& v) {
        Ges01Inputs in;
        in.cdmu = os::utf8ToCp1252(v.text("cdmu"));
        in.tpla = os::utf8ToCp1252(v.text("tpla"));
        in.dates = periodOf(v);
        // Opened inside the lambda, so each run opens the table anew.
        table::Table vtamut = openListingTable(invoicing::tables::vtamut(),
                                               shell::kLegacyDataFolder, mapperOr(paths));
        return ListingSelection(selectGes01(vtamut, in));
    };
    d.workTable = "c:\\korvex\\data\\tges01";
    d.layout = "c:\\korvex\\reports\\rges01bb";
    d.variables = {"cdmu", "tpla", "fed", "feh", "porce"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    d.closesAfterRun = true;
    d.windowCloseBox = false;
    return d;
}

QWidget* open_frm_ges01(korvex::forms::ListingServices services, const os::PathMapper* paths) {
    // Pointers, not references, into the lambdas below: the program-wide
    // objects or the test's outlive the form.
    PublicVariables* vars = services.vars ? services.vars : &korvex::forms::publicVariables();
    // Both pointers are taken before `services` is moved into the form on the next line.
    Interaction* ui = services.ui ? services.ui : &korvex::forms::interaction();
    auto* form = new korvex::forms::ListingForm(frm_ges01(paths), std::move(services));

    auto* code = new TextBox(form);
    code->setObjectName(QStringLiteral("cdmu"));
    code->setMaxLength(4);
    code->setUpperCase(true);
    code->setText(QStringLiteral("   "));
    auto* name = new QLineEdit(QStringLiteral(" "), form);
    name->setObjectName(QStringLiteral("nommut"));
    name->setReadOnly(true);
    name->setFocusPolicy(Qt::NoFocus);
    auto* plan = new QLineEdit(QStringLiteral(" "), form);
    plan->setObjectName(QStringLiteral("plan"));
    plan->setReadOnly(true);
    plan->setFocusPolicy(Qt::NoFocus);
    // Inserted at rows 0 to 2, so the insurer and plan stand above the rows the generic form
    // already has.
    form->fields()->insertRow(0, QStringLiteral("Cód.Mutual"), code);
    form->fields()->insertRow(1, QString(), name);
    form->fields()->insertRow(2, QStringLiteral("Plan"), plan);

    korvex::forms::fed_feh* dates = form->dates();
    // The captions are found through the box each label belongs to, so the renaming does not
    // depend on the labels' order or old text.
    for (QLabel* label : dates->findChildren<QLabel*>()) {
        if (label->buddy() == dates->Text1())
            label->setText(QStringLiteral("Fecha Desde"));
        else if (label->buddy() == dates->Text2())
            label->setText(QStringLiteral("Fecha Hasta"));
    }
    dates->Text1()->clearDate();
    dates->Text2()->setDate(report::Date{os::clock().now().yyyymmdd()});
    // The variables get the same period as the boxes, an empty start and today, so a period left
    // by another listing is not taken over. This follows setDate because it reads the box.
    vars->setPeriod({}, dates->Text2()->date());
    vars->setText("cdmu", "   ");
    vars->setText("tpla", " ");

    const os::PathMapper* mapper = paths;
    // Offers the plans of one insurer and keeps the choice. With no plans it only tells the user,
    // and `tpla` stays as it was.
    auto choosePlan = [ui, vars, plan, mapper](const std::string& insurer) {
        table::Table tablam =
            openListingTable(tables::tablam(), shell::kLegacyDataFolder, mapperOr(mapper));
        const std::vector<Plan> plans = insurerPlans(tablam, insurer);
        if (plans.empty()) {
            ui->tell(QStringLiteral("SIN PLAN DEFINIDO.....CARGUELO Y LUEGO FACTURE "),
                     kMensajesDelSistemaMixedCase);
            return;
        }
        QStringList entries;
        for (const Plan& p : plans)
            entries << shown(p.tabdat);
        // The entries are built in the order of `plans`, so the index chosen is also the index of
        // the plan.
        std::optional<int> chosen = ui->pickList(QStringLiteral("Planes"), entries);
        if (!chosen)
            return;  // Esc: the plan chosen before stays
        const Plan& p = plans[static_cast<std::size_t>(*chosen)];
        // The run needs the plan code in `tpla`; the box gets only the caption.
        vars->setText("tpla", os::cp1252ToUtf8(p.planCode()));
        plan->setText(QString::fromStdString(os::cp1252ToUtf8(planCaption(p.tabdat))));
    };
    // The code is published before the key is looked at, so a code left in another way than Enter
    // still reaches the run, without a lookup.
    auto left = [ui, vars, code, name, mapper, choosePlan](LeaveKey key) {
        std::string cdmu = codeOf(code);
        vars->setText("cdmu", os::cp1252ToUtf8(cdmu));
        if (key != LeaveKey::Enter)
            return;
        if (table::trim(cdmu).empty()) {
            table::Table mutual =
                openListingTable(tables::mutual(), shell::kLegacyDataFolder, mapperOr(mapper));
            const std::vector<Insurer> all = insurersByCode(mutual);
            QStringList entries;
            for (const Insurer& i : all)
                entries << shown(i.codmut + " " + i.nommut);
            std::optional<int> chosen = ui->pickList(QStringLiteral("Mutuales"), entries);
            // Esc leaves the code blank, and the run button refuses a blank code.
            if (!chosen)
                return;
            const Insurer& i = all[static_cast<std::size_t>(*chosen)];
            // The local copy is updated too, because the plans are looked up with it at the end.
            cdmu = i.codmut;
            code->setText(shown(cdmu));
            vars->setText("cdmu", os::cp1252ToUtf8(cdmu));
            name->setText(shown(i.nommut));
        } else if (cdmu != kNoInsurer) {
            table::Table mutual =
                openListingTable(tables::mutual(), shell::kLegacyDataFolder, mapperOr(mapper));
            std::optional<Insurer> found = findInsurer(mutual, cdmu);
            // An unknown code ends here, before the plans are offered.
            if (!found) {
                ui->tell(QStringLiteral("NO EXISTE ESA MUTUAL"), kMensajesDelSistemaMixedCase);
                return;
            }
            code->setText(shown(found->codmut));
            name->setText(shown(found->nommut));
        }
        // "999" is no insurer: no lookup, and its own plans are offered.
        choosePlan(cdmu);
    };
    // The handler opens tables, which can throw, and an exception must not leave a Qt slot; hence
    // the guard around it.
    QObject::connect(code, &TextBox::left, code, [left](LeaveKey key) {
        korvex::forms::guarded("frm_ges01.Text1.LostFocus", [&] { left(key); });
    });
    // Tests the variable and not the box, since the variable is what the run reads. Only a blank
    // insurer stops the run; a blank plan does not.
    form->bar()->setCommand2Action([form, ui, vars] {
        if (table::trim(os::utf8ToCp1252(vars->text("cdmu"))).empty()) {
            ui->tell(QStringLiteral("Debe Ingresar Cód.Mutual"), kMensajesDelSistemaMixedCase);
            return;
        }
        form->run();
    });
    return form;
}

}  // namespace korvex::accounts::forms
