/*
 * Lets the operator pick a laboratory from two tabs, one ordered by name and one by code. Both
 * lists are copied into memory at construction, and the result goes back through the public
 * variables codlab_o, nomlab_o and vuelta. run() shows the dialog modally; choose() stores a row
 * and accepts, while every way of cancelling ends in reject(). chosen_ separates the two outcomes.
 */
#include "stock/forms/sel_laboratorio.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "stock/core/selections.h"

namespace korvex::stock::forms {

using report::ColumnType;
using report::Value;

namespace {

// Copies the selected rows and converts their text to UTF-8, so the dialog does not use the table
// again after construction.
report::MemoryDataset laboratorios(table::Table& labor, LaborOrder order) {
    report::MemoryDataset rows(
        {{"codlab", ColumnType::Text, 3, 0}, {"nomlab", ColumnType::Text, 30, 0}});
    for (const LaborRow& r : selectLaboratorios(labor, order)) {
        rows.addRow(
            {Value::text(os::cp1252ToUtf8(r.codlab)), Value::text(os::cp1252ToUtf8(r.nomlab))});
    }
    return rows;
}

}  // namespace

// The window flags ask for a title without a close box, which leaves the buttons and the keyboard
// as the usual ways out.
sel_laboratorio::sel_laboratorio(korvex::forms::PublicVariables& vars, table::Table& labor,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      vars_(vars),
      byName_(laboratorios(labor, LaborOrder::ByName)),
      byCode_(laboratorios(labor, LaborOrder::ByCode)) {
    setObjectName(QStringLiteral("sel_laboratorio"));
    setWindowTitle(QStringLiteral("Seleccion Laboratorios"));
    setModal(true);
    korvex::forms::degrades(this);
    // The opener declares them; a picker never invents its results.
    vars_.get("codlab_o");
    vars_.get("nomlab_o");
    vars_.get("vuelta");
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);
    const QString captions[] = {QStringLiteral("Nombre Laboratorio"),
                                QStringLiteral("Codigo Laboratorio")};
    // The order must match the captions and the test in choose(): page 0 is by name, page 1 by
    // code.
    report::MemoryDataset* sets[] = {&byName_, &byCode_};
    for (int p = 0; p < 2; ++p) {
        auto* page = new QWidget(pages_);
        auto* v = new QVBoxLayout(page);
        grids_[p] = new korvex::forms::DataGrid(page);
        grids_[p]->setDataset(sets[p], {{"codlab", QStringLiteral("Codigo"), true},
                                        {"nomlab", QStringLiteral("Razon Social"), true}});
        // An empty list gets no current row, and choose() then returns without doing anything.
        if (sets[p]->rowCount() > 0)
            grids_[p]->setCurrentRow(0);
        v->addWidget(grids_[p]);
        auto* buttons = new QHBoxLayout;
        select_[p] = new QPushButton(QStringLiteral("Seleccionar"), page);
        close_[p] = new QPushButton(QStringLiteral("Cerrar"), page);
        // QDialog would otherwise let Enter press one of these buttons while the grid has the
        // focus.
        select_[p]->setAutoDefault(false);
        close_[p]->setAutoDefault(false);
        buttons->addStretch();
        buttons->addWidget(select_[p]);
        buttons->addWidget(close_[p]);
        v->addLayout(buttons);
        pages_->addTab(page, captions[p]);
        // p is captured by value, so each button keeps its own page number after the loop has
        // moved on.
        connect(select_[p], &QPushButton::clicked, this, [this, p] { choose(p); });
        connect(grids_[p], &korvex::forms::DataGrid::rowActivated, this, [this, p] { choose(p); });
        connect(close_[p], &QPushButton::clicked, this, &sel_laboratorio::reject);
    }
}

// Clearing chosen_ first lets the same dialog be run more than once. exec() returns only when the
// dialog has been accepted or rejected.
bool sel_laboratorio::run() {
    chosen_ = false;
    exec();
    return chosen_;
}

void sel_laboratorio::choose(int page) {
    const int row = grids_[page]->currentRow();
    if (row < 0)
        return;
    const report::MemoryDataset& rows = page == 0 ? byName_ : byCode_;
    // chosen_ is set last, so if storing any value fails the dialog is not accepted and stays
    // open.
    korvex::forms::guarded("sel_laboratorio.Seleccionar", [&] {
        vars_.set("codlab_o", rows.value(static_cast<std::size_t>(row), 0));
        vars_.set("nomlab_o", rows.value(static_cast<std::size_t>(row), 1));
        vars_.setText("vuelta", "1");
        chosen_ = true;
    });
    if (chosen_)
        accept();
}

// Esc and "Cerrar" both arrive here. codlab_o and nomlab_o keep whatever they held before, so an
// opener must test vuelta, which becomes "0". After a choice this part is skipped, so the stored
// "1" is not overwritten.
void sel_laboratorio::reject() {
    if (!chosen_) {
        korvex::forms::guarded("sel_laboratorio.Cerrar", [&] {
            vars_.setText("vuelta", "0");
            korvex::forms::interaction().tell(QStringLiteral("No Selecciono Ningun Laboratorio"),
                                              QStringLiteral("Mensajes del KORVEX"));
        });
    }
    QDialog::reject();
}

void sel_laboratorio::closeEvent(QCloseEvent* e) {
    // Without a close box this comes only from the window manager: "Cerrar".
    e->ignore();
    reject();
}

}  // namespace korvex::stock::forms
