/*
 * Shows a table in an editable grid and keeps count of the cells whose last change failed. Rows
 * and the form share the set unsaved_: a cell enters it when its write throws or when the grid
 * refuses the typed value, and leaves it when a later write to that cell succeeds. save looks at
 * nothing but this set, because accepted cells are already in the table.
 */
#include "stock/forms/frm_descuent.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/data_grid.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/report/table_dataset.h"
#include "stock/core/tables.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::interaction;

// The table's rows, noting which cells a write left unsaved.
class frm_descuent::Rows : public report::EditableDataset {
  public:
    Rows(table::Table& t, std::set<std::pair<std::size_t, std::size_t>>& unsaved)
        : rows_(t), unsaved_(unsaved) {}
    const std::vector<report::Column>& columns() const override { return rows_.columns(); }
    std::size_t rowCount() const override { return rows_.rowCount(); }
    report::Value value(std::size_t row, std::size_t column) const override {
        return rows_.value(row, column);
    }
    // Passes the write on and records how it went. The exception is thrown again, so the grid
    // still learns of the failure.
    void setValue(std::size_t row, std::size_t column, const report::Value& v) override {
        try {
            rows_.setValue(row, column, v);
        } catch (...) {
            // A set, so a cell that fails twice counts once in the message of save.
            unsaved_.insert({row, column});
            throw;
        }
        // Reached after a successful write; erasing a cell that was not in the set does nothing.
        unsaved_.erase({row, column});
    }

  private:
    report::TableDataset rows_;
    std::set<std::pair<std::size_t, std::size_t>>& unsaved_;
};

frm_descuent::frm_descuent(QWidget* parent)
    : QWidget(parent), descuent_(table::Table::open(dataTable(tables::descuent().name))) {
    setObjectName(QStringLiteral("frm_descuent"));
    setWindowTitle(QStringLiteral("Form1"));
    korvex::forms::degrades(this);
    descuent_.setLockWait(lockPrompt(QStringLiteral("DESCUENT EN USO")));
    rows_ = std::make_unique<Rows>(descuent_, unsaved_);
    auto* layout = new QVBoxLayout(this);
    grid_ = new korvex::forms::DataGrid(this);
    grid_->setEditableDataset(rows_.get());
    layout->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    grabar_ = new QPushButton(QStringLiteral("Grabar"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addStretch();
    buttons->addWidget(grabar_);
    buttons->addWidget(cerrar_);
    layout->addLayout(buttons);
    // A typed value that does not fit never reached the table.
    connect(grid_->datasetModel(), &korvex::forms::DatasetModel::refused, this, [this] {
        // The handler gets no cell from the signal, so the current one is taken. fieldOf turns its
        // grid column into the dataset column that Rows uses; otherwise a later good write might
        // not clear the entry.
        const QModelIndex at = grid_->currentIndex();
        if (at.isValid())
            unsaved_.insert(
                {static_cast<std::size_t>(at.row()), grid_->datasetModel()->fieldOf(at.column())});
    });
    connect(grabar_, &QPushButton::clicked, this, [this] { save(); });
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
}

frm_descuent::~frm_descuent() = default;

// `saved` carries the outcome out of the guarded block, since a return in there does not leave
// save. An exception or unsaved cells keep it false and the form stays open.
void frm_descuent::save() {
    bool saved = false;
    korvex::forms::guarded("frm_descuent.Grabar", [&] {
        // Every accepted cell is already on disk: nothing is pending here.
        if (!unsaved_.empty()) {
            interaction().tell(QStringLiteral("NO SE GRABARON ") +
                                   QString::number(unsaved_.size()) +
                                   QStringLiteral(" PORCENTAJES: CORRIJALOS Y GRABE DE NUEVO"),
                               korvex::forms::kMensajesDelSistema, korvex::forms::Icon::Warning);
            return;
        }
        // Releases any locks still held on the table before success is announced.
        descuent_.unlockAll();
        interaction().tell(QStringLiteral("Porcentajes Modificados..!"), QString());
        saved = true;
    });
    if (saved)
        close();
}

}  // namespace korvex::stock::forms
