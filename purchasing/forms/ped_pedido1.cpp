/*
 * Shows the shortage list in a grid and sends changes of quantity and level back to FALTAS. Cell
 * edits and the quantity and level buttons all end in write(), which passes the value last read
 * and the new one to changeShortage and then queues a reread, so the grid shows what the table
 * holds, not what was typed. The grid, the row colouring and write() index the same snapshot in
 * rows_, so a row number is good only until the next reread(). New products come in through the
 * entry box, which enter() resolves to a STOCK record before adding it to FALTAS.
 */
#include "purchasing/forms/ped_pedido1.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/report/table_dataset.h"
#include "purchasing/core/tables.h"
#include "purchasing/forms/purchasing_services.h"
#include "stock/core/tables.h"

namespace korvex::purchasing::forms {

using korvex::forms::guarded;
using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::TextBox;

// The list's lines for the grid; a typed quantity goes to the form, which
// writes it to every row the line stands for.
class ShortageRows : public report::EditableDataset {
  public:
    using Write = std::function<void(std::size_t row, const table::Value& value)>;
    explicit ShortageRows(Write write) : write_(std::move(write)) {}
    // Takes over a new reading and rebuilds the columns from its schema, so both change together
    // and a column number means the same field in each. Rows taken from lines() earlier are gone
    // after this.
    void reset(table::Result lines) {
        lines_.emplace(std::move(lines));
        columns_.clear();
        for (const table::FieldDef& f : lines_->schema())
            columns_.push_back(report::columnOf(f));
    }
    // Needs a reading: before the first reset() there is nothing to dereference. rowCount() gives
    // 0 in that state, so test it first, as isRed() does.
    const table::Result& lines() const { return *lines_; }
    const std::vector<report::Column>& columns() const override { return columns_; }
    std::size_t rowCount() const override { return lines_ ? lines_->rowCount() : 0; }
    report::Value value(std::size_t row, std::size_t column) const override {
        return report::fromTable(lines_->row(row).at(column));
    }
    // The column is recognised by its schema name, not its position. The typed value is not stored
    // in lines_, which must go on holding the value read: write() takes the old value from there
    // for its comparison.
    void setValue(std::size_t row, std::size_t column, const report::Value& v) override {
        if (lines_->schema().at(column).name != "FALCAN")
            throw std::invalid_argument("only the quantity is written back");
        write_(row, report::toTable(v, lines_->schema()[column]));
    }

  private:
    std::optional<table::Result> lines_;  // none before the first reading
    std::vector<report::Column> columns_;
    Write write_;
};

namespace {

// Lines of level "1" red, every other white.
class LevelDelegate : public QStyledItemDelegate {
  public:
    LevelDelegate(const ped_pedido1* form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form) {}

  protected:
    // The base class goes first because it fills the option from the model, background included,
    // and would overwrite a brush set before it. The level is looked up at each paint, so a
    // repaint after a reread takes the new colours.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = form_->isRed(index.row()) ? QBrush(Qt::red) : QBrush(Qt::white);
    }

  private:
    const ped_pedido1* form_;
};

// The entry box: Esc empties it.
class EntryBox : public TextBox {
  public:
    using TextBox::TextBox;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The key stops here and is not handed to TextBox: the text goes, but the box stays
        // enabled and keeps the focus for another entry.
        if (e->key() == Qt::Key_Escape) {
            clear();
            return;
        }
        TextBox::keyPressEvent(e);
    }
};

const char* const kWhere = "ped_pedido1";

}  // namespace

// Both tables are open before any widget is made, and reread() comes last because it needs the
// grid as well as the tables.
ped_pedido1::ped_pedido1(QWidget* parent)
    : QWidget(parent, Qt::Window),
      stock_(table::Table::open(legacyTable("STOCK"), stock::tables::stock())),
      faltas_(table::Table::open(legacyTable("FALTAS"), tables::faltas())),
      rows_(std::make_unique<ShortageRows>(
          [this](std::size_t row, const table::Value& v) { write(row, "FALCAN", v); })),
      picker_(defaultNamePicker()) {
    setObjectName(QStringLiteral("ped_pedido1"));
    setWindowTitle(QStringLiteral("Productos a Pedir"));
    // Closing deletes the form, and with it the tables and the snapshot, so it has to be created
    // with new.
    setAttribute(Qt::WA_DeleteOnClose);
    korvex::forms::degrades(this);
    faltas_.setLockWait(lockPrompt());
    auto* layout = new QVBoxLayout(this);
    grid_ = new korvex::forms::DataGrid(this);
    // A Qt view does not own the delegate it is given; having grid_ as parent is what gets this
    // one deleted.
    grid_->setItemDelegate(new LevelDelegate(this, grid_));
    layout->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    agregar_ = button(QStringLiteral("Agregar"));
    entry_ = new EntryBox(this);
    entry_->setObjectName(QStringLiteral("entry"));
    // Enabled by "Agregar" and disabled again by a successful enter(), so each product added
    // starts from the button.
    entry_->setEnabled(false);
    buttons->addWidget(entry_);
    borrar_ = button(QStringLiteral("Borrar"));
    actualizar_ = button(QStringLiteral("Actualizar"));
    alta_ = button(QStringLiteral("Falta Alta"));
    normal_ = button(QStringLiteral("Falta Normal"));
    cerrar_ = button(QStringLiteral("Cerrar"));
    layout->addLayout(buttons);

    connect(cerrar_, &QPushButton::clicked, this, [this] { close(); });
    connect(actualizar_, &QPushButton::clicked, this,
            [this] { guarded("ped_pedido1.Actualizar", [this] { reread(); }); });
    connect(agregar_, &QPushButton::clicked, this, [this] {
        entry_->setEnabled(true);
        entry_->setFocus();
    });
    // Sends quantity 0 for the current line down the same path as a typed quantity, with the same
    // comparison against the value read. No row is deleted here. A current row below 0 means no
    // line is selected, and nothing is written.
    connect(borrar_, &QPushButton::clicked, this, [this] {
        guarded("ped_pedido1.Borrar", [this] {
            const int row = grid_->currentRow();
            if (row >= 0)
                write(static_cast<std::size_t>(row), "FALCAN",
                      table::Value::number(table::Decimal::fromInt(0)));
        });
    });
    connect(alta_, &QPushButton::clicked, this,
            [this] { guarded("ped_pedido1.FaltaAlta", [this] { setLevel("1"); }); });
    connect(normal_, &QPushButton::clicked, this,
            [this] { guarded("ped_pedido1.FaltaNormal", [this] { setLevel("0"); }); });
    // Only Enter adds the product. Leaving the box in another way keeps its text and writes
    // nothing.
    connect(entry_, &TextBox::left, this, [this](korvex::forms::LeaveKey key) {
        if (key == korvex::forms::LeaveKey::Enter)
            guarded("ped_pedido1.Text1", [this] { enter(); });
    });
    reread();
}

ped_pedido1::~ped_pedido1() = default;

// Called while painting, so a row outside the snapshot answers false instead of failing. The
// negative test comes before the cast, which would turn -1 into a huge index.
bool ped_pedido1::isRed(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_->rowCount())
        return false;
    return rows_->lines().ref(static_cast<std::size_t>(row)).text("FALJUE") == "1";
}

void ped_pedido1::reread() {
    // Noted before the dataset is set again, so the place is known whatever that does to the
    // selection.
    const int current = grid_->currentRow();
    rows_->reset(shortageLines(faltas_, stock_));
    // The same dataset object is handed over each time so that the grid takes up its new contents.
    // The flag is false just for the quantity, the one column setValue() accepts.
    grid_->setEditableDataset(rows_.get(), {{"falcan", QStringLiteral("Cant"), false},
                                            {"falest", QStringLiteral("Est"), true},
                                            {"nombre", QStringLiteral("Nombre"), true},
                                            {"presenta", QStringLiteral("Presentacion"), true},
                                            {"laborator", QStringLiteral("Laboratorio"), true},
                                            {"precio", QStringLiteral("P.Publico"), true},
                                            {"stoact", QStringLiteral("St.Act."), true},
                                            {"faljue", QStringLiteral("Nivel"), true}});
    // The place is kept by position, not by product: with row 9 current and 7 lines left, row 6 is
    // selected, and with none current (-1), row 0. An empty list is skipped because the upper
    // bound would be -1, below the lower one, which std::clamp does not allow.
    if (rows_->rowCount() > 0)
        grid_->setCurrentRow(std::clamp(current, 0, static_cast<int>(rows_->rowCount()) - 1));
}

// Writes only over the value the operator was looking at. If the list shows 5, 8 is typed and
// another terminal has meanwhile stored 3, no row holds 5 any more, so nothing is written and the
// operator is told. The list is read again after success, refusal and mismatch alike.
void ped_pedido1::write(std::size_t row, std::string_view field, const table::Value& value) {
    const table::RowRef line = rows_->lines().ref(row);
    const std::string falcod = line.text("FALCOD");
    const table::Value read = line.get(field);
    ShortageChange c = changeShortage(faltas_, falcod, field, read, value, lockPrompt());
    // Locked rows are tested first, so they are reported with their count whether or not other
    // rows of the product were reached.
    if (c.refused > 0) {
        tellSkipped(
            std::string(kWhere) + ".write",
            QStringLiteral("NO SE GRABARON %1 FILAS DEL PRODUCTO: EN USO POR OTRA "
                           "TERMINAL")
                .arg(c.refused),
            "FALTAS " + falcod + ": " + std::to_string(c.refused) + " rows left, lock refused");
    } else if (c.reachedNone()) {
        interaction().tell(QStringLiteral("OTRA TERMINAL CAMBIO ESTE PRODUCTO: NO SE GRABO. "
                                          "SE MUESTRA LA LISTA ACTUALIZADA"),
                           kMensajesDelSistema, korvex::forms::Icon::Information);
    }
    // After the grid has finished with the cell it wrote.
    QTimer::singleShot(0, this, [this] { guarded("ped_pedido1.reread", [this] { reread(); }); });
}

// The level is text, and isRed() compares it with "1"; another value paints white.
void ped_pedido1::setLevel(const char* level) {
    const int row = grid_->currentRow();
    if (row >= 0)
        write(static_cast<std::size_t>(row), "FALJUE", table::Value::text(level));
}

void ped_pedido1::enter() {
    const std::string typed = stored(entry_->text());
    // Blanks alone count as nothing typed: no lookup, no message, and the box stays enabled.
    if (table::trim(typed).empty())
        return;
    std::optional<std::uint32_t> recno = enterProduct(typed, stock_, entrySteps(picker_));
    if (!recno) {
        // A failed lookup or Esc in the picker: the box stays for another try.
        entry_->clear();
        entry_->setFocus();
        return;
    }
    // record() gives the row the table stands on, so STOCK must be moved to the product found
    // before its code is read.
    stock_.goTo(*recno);
    addShortage(faltas_, std::string(stock_.record().raw("CODIGO")));
    entry_->clear();
    entry_->setEnabled(false);
    // Called directly, not queued as in write(), because no grid cell is being edited at this
    // point.
    reread();
}

}  // namespace korvex::purchasing::forms
