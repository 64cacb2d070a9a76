/*
 * Runs a modal pick list and carries the chosen row into the public variables. run() clears the
 * chosen mark and blocks in exec(); the select button or an activated row leads to choose(), which
 * has the derived class copy the row and closes the dialog once that went through. The close
 * button, Esc and the window manager's close go through reject(), which reports a leave without
 * choice. DatasetPicker checks its result fields and variables when it is built, so a wrong name
 * shows before the list opens.
 */
#include "platform/forms/picker_base.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/error_boundary.h"
#include "platform/forms/public_variables.h"

namespace korvex::forms {

PickerBase::PickerBase(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    list_ = new DataGrid(this);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    select_ = new QPushButton(QStringLiteral("Seleccionar"), this);
    close_ = new QPushButton(QStringLiteral("Cerrar"), this);
    // An auto-default button in a dialog would take Enter; with both off, Enter on a row is left
    // to the grid.
    select_->setAutoDefault(false);
    close_->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(select_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(select_, &QPushButton::clicked, this, &PickerBase::choose);
    connect(close_, &QPushButton::clicked, this, &PickerBase::reject);
    connect(list_, &DataGrid::rowActivated, this, &PickerBase::choose);
}

bool PickerBase::run() {
    // Reset for each opening, so a picker shown twice does not report the earlier choice.
    chosen_ = false;
    exec();
    return chosen_;
}

void PickerBase::choose() {
    int row = list_->currentRow();
    if (row < 0) {
        return;  // nothing highlighted: nothing to hand back
    }
    // The mark is set after takeChoice() returns. If that throws, chosen_ stays false and the
    // accept() below is skipped.
    guarded(objectName().toStdString() + ".Seleccionar", [&] {
        takeChoice(row);
        chosen_ = true;
    });
    if (chosen_) {
        accept();
    }
}

void PickerBase::reject() {
    // After a choice the flag variable already holds its "chosen" text, which leftWithoutChoice()
    // must not overwrite.
    if (!chosen_) {
        guarded(objectName().toStdString() + ".Cerrar", [&] { leftWithoutChoice(); });
    }
    QDialog::reject();
}

void PickerBase::closeEvent(QCloseEvent* e) {
    // Without a close box this comes only from the window manager (Alt+F4):
    // the same as "Cerrar".
    e->ignore();
    reject();
}

// The dataset and the variables are held by reference and must outlive the picker.
DatasetPicker::DatasetPicker(const QString& caption, const report::Dataset& rows,
                             std::vector<GridColumn> columns, std::vector<Result> results,
                             PublicVariables& vars, Flag flag, QWidget* parent)
    : PickerBase(caption, parent),
      rows_(rows),
      results_(std::move(results)),
      vars_(vars),
      flag_(std::move(flag)) {
    for (const Result& r : results_) {
        if (!rows_.columnIndex(r.field)) {
            throw std::invalid_argument("picker result field " + r.field +
                                        " is not a field of its rows");
        }
        vars_.get(r.variable);  // the caller declares them first
    }
    list()->setDataset(&rows_, std::move(columns));
}

void DatasetPicker::takeChoice(int row) {
    // All or nothing: a value that the variable cannot take stops the choice
    // before any variable changed.
    std::vector<report::Value> values;
    for (const Result& r : results_) {
        values.push_back(rows_.value(static_cast<std::size_t>(row), *rows_.columnIndex(r.field)));
        const report::Value& now = vars_.get(r.variable);
        // A null on either side passes, since it has no kind to clash with.
        if (!now.isNull() && !values.back().isNull() && now.kind() != values.back().kind()) {
            throw VariableError("public variable " + r.variable +
                                " holds another kind of value than field " + r.field);
        }
    }
    for (std::size_t i = 0; i < results_.size(); ++i) {
        vars_.set(results_[i].variable, values[i]);
    }
    if (!flag_.variable.empty()) {
        vars_.setText(flag_.variable, flag_.chosen);
    }
}

void DatasetPicker::leftWithoutChoice() {
    if (!flag_.variable.empty() && !flag_.left.empty()) {
        vars_.setText(flag_.variable, flag_.left);
    }
}

}  // namespace korvex::forms
