/*
 * Runs one grid through two stages, insurers and then the plans of the insurer chosen, and passes
 * the results out through the public variables. `plans_` is the stage marker: while it is null the
 * grid shows insurers, and once set it shows plans. The constructor first saves the results as
 * they stood, which is what "Cerrar" and the close box restore. Enter goes through `enter` to
 * `takeChoice`, and only a plan taken there closes the picker as accepted.
 */
#include "invoicing/forms/frm_mutual1.h"

#include <QCloseEvent>
#include <QPushButton>

#include "accounts/core/tables.h"
#include "invoicing/core/counter_sale.h"
#include "invoicing/forms/counter_sale_tables.h"
#include "invoicing/forms/frm_planes1.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"

namespace korvex::invoicing::forms {

using report::Value;

namespace {

// Ties a column of the insurer rows to the public it fills. `blankWidth` is the number of spaces
// Esc leaves there, so `wcodmut` becomes three spaces and not an empty string.
struct InsurerResult {
    const char* field;
    const char* variable;
    int blankWidth;
};
constexpr InsurerResult kInsurerResults[] = {
    {"CODMUT", "wcodmut", 3}, {"NOMMUT", "wnommut", 30}, {"ESTMUT", "west_mut1", 1},
    {"FORMUT", "wforma1", 2}, {"COSEGURO", "wcose1", 1}, {"MEDICOS", "wmedi1", 1},
};

}  // namespace

frm_mutual1::frm_mutual1(korvex::forms::PublicVariables& vars, QWidget* parent)
    : PickerBase(QString::fromUtf8("Selección Mutual # 1"), parent), vars_(vars) {
    setObjectName(QStringLiteral("frm_mutual1"));
    // This one has a close box; it does what "Cerrar" does.
    setWindowFlags(windowFlags() | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    // Both groups of results are saved before anything can store into them; `putBack` depends on
    // this being a complete copy.
    for (const InsurerResult& r : kInsurerResults)
        opening_.emplace_back(r.variable, vars_.get(r.variable));
    for (const auto& r : planResults())
        opening_.emplace_back(r.variable, vars_.get(r.variable));

    table::Table mutual = openSaleTable(accounts::tables::mutual(), {"MUT1", "MUT2"});
    const bool byCode = vars_.text("encontre") == "S";
    insurers_ = std::make_unique<report::ResultDataset>(
        counter_sale::insurerRows(mutual, os::utf8ToCp1252(vars_.text("cdmu"), ' '), byCode));
    list()->setDataset(insurers_.get(),
                       {{"CODMUT", QString::fromUtf8("Código"), true},
                        {"NOMMUT", QStringLiteral("Nombre Mutual /O.Social"), true}});
    if (insurers_->rowCount() > 0)
        list()->setCurrentRow(0);

    // Enter on an insurer goes on to its plans instead of closing, and
    // "Cerrar" is not Esc here: both take their own way.
    disconnect(list(), &korvex::forms::DataGrid::rowActivated, this, nullptr);
    disconnect(seleccionar(), &QPushButton::clicked, this, nullptr);
    disconnect(cerrar(), &QPushButton::clicked, this, nullptr);
    connect(list(), &korvex::forms::DataGrid::rowActivated, this, [this] { enter(); });
    connect(seleccionar(), &QPushButton::clicked, this, [this] { enter(); });
    // The base's `reject` is named explicitly: the override below would blank the insurer results
    // that were just put back.
    connect(cerrar(), &QPushButton::clicked, this, [this] {
        putBack();
        QDialog::reject();
    });
}

frm_mutual1::~frm_mutual1() {
    // The grid must not be left over rows that go before it.
    list()->setDataset(nullptr);
}

void frm_mutual1::enter() {
    const int row = list()->currentRow();
    if (row < 0)
        return;
    // `planChosen_` is set only after all the plan results are stored, so an insurer choice or a
    // failure part way leaves it false and the picker open.
    korvex::forms::guarded("frm_mutual1.Grid1", [&] { takeChoice(row); });
    if (planChosen_)
        done(QDialog::Accepted);
}

void frm_mutual1::takeChoice(int row) {
    const std::size_t r = static_cast<std::size_t>(row);
    if (plans_) {
        for (const auto& result : planResults())
            vars_.set(result.variable, plans_->value(r, *plans_->columnIndex(result.field)));
        planChosen_ = true;
        return;
    }
    // Stored before the plans are looked up, because the lookup takes the insurer's code from
    // `wcodmut`, one of these results.
    for (const InsurerResult& result : kInsurerResults)
        vars_.set(result.variable, insurers_->value(r, *insurers_->columnIndex(result.field)));
    table::Table tablam = openSaleTable(accounts::tables::tablam());
    // From here the picker is in its plan stage. If opening TABLAM throws, this is not reached and
    // the grid still shows insurers, so Enter can be tried again.
    plans_ = std::make_unique<report::ResultDataset>(
        counter_sale::planRows(tablam, os::utf8ToCp1252(vars_.text("wcodmut"), ' ')));
    list()->setDataset(plans_.get(), {{"TABCOD", QString::fromUtf8("Código"), true},
                                      {"TABREN", QStringLiteral("Renglon"), true},
                                      {"TABDAT", QStringLiteral("Detalles de Planes"), true},
                                      {"TABPOR", QStringLiteral("% Dto."), true}});
    // An insurer without plans leaves an empty grid: Enter then finds no row and does nothing, and
    // the picker is left by Esc, "Cerrar" or the close box.
    if (plans_->rowCount() > 0)
        list()->setCurrentRow(0);
    list()->setFocus();
}

void frm_mutual1::reject() {
    // Blanks only in the insurer stage; once plans are on show the insurer has been chosen and its
    // results stay.
    if (!plans_) {
        korvex::forms::guarded("frm_mutual1.KeyPress", [&] {
            for (const InsurerResult& result : kInsurerResults)
                vars_.setText(result.variable, std::string(result.blankWidth, ' '));
        });
    }
    QDialog::reject();
}

void frm_mutual1::closeEvent(QCloseEvent* e) {
    e->accept();
    putBack();
    // Goes past the override for the same reason as "Cerrar", so the restored values survive.
    QDialog::reject();
}

void frm_mutual1::putBack() {
    for (const auto& [name, value] : opening_)
        vars_.set(name, value);
}

}  // namespace korvex::invoicing::forms
