/*
 * Edits a loading sheet kept in a work table that is made anew at each opening. A cell typed in
 * the grid passes through Rows into the sheet's table; text stored in "Nombre" goes on to lookUp,
 * which finds a product in stock_ and copies its data into the same row. The buttons change the
 * table first, then reload the row list, then the grid's model, because the model reads its rows
 * from that list. Choosing a supplier stands apart: it fills two boxes and leaves the sheet alone.
 */
#include "stock/forms/frm_cargastock2.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/report/table_dataset.h"
#include "purchasing/core/tables.h"
#include "stock/core/lookup.h"
#include "stock/core/tables.h"
#include "stock/forms/frm_selestock.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::guarded;
using korvex::forms::interaction;
using table::Table;

namespace {

// Field positions in the sheet's table, so they have to follow its definition. newRow also uses
// kCant as a grid column, which holds because CANT comes first in the grid too.
constexpr std::size_t kCant = 0;
constexpr std::size_t kNombre = 1;

// Replaces the file before opening it, so rows left by an earlier opening are gone and the layout
// matches `def`.
table::Table freshWorkTable(const table::TableDef& def, table::OpenMode mode) {
    const std::filesystem::path path = localWorkFolder() / (def.name + ".dbf");
    Table::create(path, def, table::CreateMode::Replace);
    return Table::open(path, def, mode);
}

// Returns a string of its own, so the result outlives the record the view came from. The bytes
// stay in code page 1252; callers convert them for display.
std::string trimmedCp1252(std::string_view s) {
    return std::string(table::trimRight(s));
}

}  // namespace

// The sheet's rows; a value written into "Nombre" then runs the lookup on it.
class frm_cargastock2::Rows : public report::EditableDataset {
  public:
    Rows(Table& t, frm_cargastock2& form) : rows_(t), form_(form) {}
    report::TableDataset& table() { return rows_; }
    const std::vector<report::Column>& columns() const override { return rows_.columns(); }
    std::size_t rowCount() const override { return rows_.rowCount(); }
    report::Value value(std::size_t row, std::size_t column) const override {
        return rows_.value(row, column);
    }
    // The value is stored first: if that write throws, no lookup runs. The lookup then finds the
    // row already holding the typed text, which is what remains when it gives up.
    void setValue(std::size_t row, std::size_t column, const report::Value& v) override {
        rows_.setValue(row, column, v);
        if (column != kNombre || v.kind() != report::Value::Kind::Text)
            return;
        // Tables hold code page 1252, the grid UTF-8. An empty text stops at the test below, and
        // so does "   ABC"; "  A" goes on, since its third character is not blank.
        const std::string entry = os::utf8ToCp1252(v.asText());
        // Three leading blanks are no entry.
        if (entry.substr(0, 3).find_first_not_of(' ') == std::string::npos)
            return;
        form_.lookUp(row, entry);
    }

  private:
    report::TableDataset rows_;
    frm_cargastock2& form_;
};

// Opens the four tables in the order the class declares them, before any widget exists. If a later
// one fails there is no form, but the sheet's file has already been replaced.
frm_cargastock2::frm_cargastock2(QWidget* parent)
    : QWidget(parent),
      // Both in the workstation's own folder: in the shared one a second
      // station would empty the first one's sheet.
      sheet_(freshWorkTable(tables::tmpcagasto(), table::OpenMode::Shared)),
      workf0_(freshWorkTable(tables::workf0(), table::OpenMode::Exclusive)),
      stock_(Table::open(dataTable(tables::stock().name), tables::stock())),
      prove_(
          Table::open(dataTable(purchasing::tables::prove().name), purchasing::tables::prove())) {
    setObjectName(QStringLiteral("frm_cargastock2"));
    setWindowTitle(QStringLiteral("Carga Stock"));
    korvex::forms::degrades(this);
    // This prompt is what a busy record brings up in lockRecord; Esc there makes the call return
    // false, which deleteRow and lookUp both test.
    sheet_.setLockWait(lockPrompt(QStringLiteral("TMPCAGASTO EN USO")));
    // chooseSupplier walks PROVE with first and next, so this order is the order of its pick list.
    prove_.setOrder("PRO2");
    korvex::forms::PublicVariables& vars = korvex::forms::publicVariables();
    vars.declare("vecpro", report::Value::text(" "));

    auto* layout = new QVBoxLayout(this);
    auto* supplier = new QHBoxLayout;
    proveedor_ = new QPushButton(QStringLiteral("Buscar"), this);
    proveedor_->setObjectName(QStringLiteral("proveedor"));
    procod_ = new QLineEdit(this);
    procod_->setReadOnly(true);
    proraz_ = new QLineEdit(this);
    proraz_->setReadOnly(true);
    supplier->addWidget(proveedor_);
    auto* boxes = new QFormLayout;
    boxes->addRow(QStringLiteral("Cod."), procod_);
    boxes->addRow(QStringLiteral("Razon Soc."), proraz_);
    supplier->addLayout(boxes);
    // Three boxes nothing reads, kept as the screen has them.
    blank4_ = new QLineEdit(QStringLiteral("0000"), this);
    blank4_->setMaxLength(4);
    blank1_ = new korvex::forms::TextBox(this);
    blank1_->setMaxLength(1);
    blank1_->setUpperCase(true);
    blank12_ = new QLineEdit(QStringLiteral("0"), this);
    blank12_->setMaxLength(12);
    supplier->addWidget(blank4_);
    supplier->addWidget(blank1_);
    supplier->addWidget(blank12_);
    layout->addLayout(supplier);

    // The form owns the rows and the grid gets a bare pointer, so the object must exist before
    // setEditableDataset.
    rows_ = std::make_unique<Rows>(sheet_, *this);
    grid_ = new korvex::forms::DataGrid(this);
    grid_->setEditableDataset(rows_.get(), {{"CANT", QStringLiteral("Cant")},
                                            {"NOMBRE", QStringLiteral("Nombre")},
                                            {"PRESENTA", QStringLiteral("Presentacion")},
                                            {"PRECIO", QStringLiteral("Precio Pub.")},
                                            {"CODBARRA", QStringLiteral("Cod.Barras")},
                                            {"STOACT", QStringLiteral("Cerrado")},
                                            {"STOFRA", QStringLiteral("Fraccion.")}});
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(grid_);

    auto* buttons = new QHBoxLayout;
    new_ = new QPushButton(QStringLiteral("new"), this);
    delete_ = new QPushButton(QStringLiteral("delete"), this);
    command5_ = new QPushButton(QStringLiteral("Command5"), this);
    close_ = new QPushButton(QStringLiteral("Cerrar"), this);
    for (QPushButton* b : {new_, delete_, command5_, close_})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(proveedor_, &QPushButton::clicked, this, [this] { chooseSupplier(); });
    connect(new_, &QPushButton::clicked, this, [this] { newRow(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteRow(); });
    connect(command5_, &QPushButton::clicked, this, [this] { browse(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
        // The clicked grid column is turned into a dataset field before the comparison. deleteRow
        // then takes the grid's current row, which the double click has just set.
        if (at.isValid() && grid_->datasetModel()->fieldOf(at.column()) == kCant)
            deleteRow();
    });
}

frm_cargastock2::~frm_cargastock2() = default;

// Ends lookUp, which runs inside Rows::setValue while the grid is still storing a cell. The row
// list reloads at once, the model on a later turn of the event loop; the timer is bound to the
// model, so nothing fires if that is destroyed first.
void frm_cargastock2::refresh() {
    rows_->table().reload();
    // Not inside the grid's own write: the model is reset once it returned.
    QTimer::singleShot(0, grid_->datasetModel(), &korvex::forms::DatasetModel::reload);
}

void frm_cargastock2::chooseSupplier() {
    guarded("frm_cargastock2.Image1", [&] {
        // Runs parallel to `names`: the index picked in the list is the index here.
        std::vector<std::pair<std::string, std::string>> suppliers;  // procod, proraz
        QStringList names;
        for (bool more = prove_.first(); more; more = prove_.next()) {
            suppliers.emplace_back(trimmedCp1252(prove_.record().raw("PROCOD")),
                                   trimmedCp1252(prove_.record().raw("PRORAZ")));
            names << QString::fromStdString(os::cp1252ToUtf8(suppliers.back().second));
        }
        // With three suppliers 0 to 2 are accepted; no answer, a negative one or 3 leaves both
        // boxes as they were.
        std::optional<int> chosen = interaction().pickList(QStringLiteral("Proveedores"), names);
        // Esc chooses nothing, whatever row the list was on.
        if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(suppliers.size()))
            return;
        const auto& [code, name] = suppliers[static_cast<std::size_t>(*chosen)];
        procod_->setText(QString::fromStdString(os::cp1252ToUtf8(code)));
        proraz_->setText(QString::fromStdString(os::cp1252ToUtf8(name)));
    });
}

// The appended record reaches the grid in two reloads, row list then model; the index of the new
// cell is valid only after both.
void frm_cargastock2::newRow() {
    guarded("frm_cargastock2.new", [&] {
        sheet_.append();
        rows_->table().reload();
        grid_->datasetModel()->reload();
        // The new record is taken to be the last row: with four rows after the append, the index
        // is 3.
        const QModelIndex cant = grid_->datasetModel()->index(
            static_cast<int>(rows_->rowCount()) - 1, static_cast<int>(kCant));
        grid_->setCurrentIndex(cant);
        grid_->setFocus();
        // A form that is not on screen still gets its row and current cell, but no cell editor.
        if (isVisible())
            grid_->edit(cant);
    });
}

// The returns inside the guarded block leave that block alone, so the browse window opens even
// when no row was current or the lock was given up.
void frm_cargastock2::deleteRow() {
    guarded("frm_cargastock2.delete", [&] {
        const int row = grid_->currentRow();
        if (row >= 0 && static_cast<std::size_t>(row) < rows_->rowCount()) {
            // The lock, the move and the unlock work on record numbers, not on grid rows.
            const std::uint32_t recno = rows_->table().recno(static_cast<std::size_t>(row));
            if (!sheet_.lockRecord(recno))
                return;  // Esc at the prompt: nothing deleted
            // deleteRecord takes no number and acts on the current record, so the move has to come
            // right before it.
            sheet_.goTo(recno);
            sheet_.deleteRecord();
            sheet_.unlockRecord(recno);
        }
        rows_->table().reload();
        grid_->datasetModel()->reload();
    });
    browse();
    // Counted after browse, which may have changed the sheet. An empty sheet gives -1 and no row
    // is selected.
    const int last = static_cast<int>(rows_->rowCount()) - 1;
    if (last >= 0)
        grid_->setCurrentRow(last);
}

// The window works on a plain TableDataset, not on Rows, so a name typed there is stored without a
// product lookup. The form's own rows are reloaded afterwards to show the changes.
void frm_cargastock2::browse() {
    guarded("frm_cargastock2.Command5", [&] {
        report::TableDataset all(sheet_);
        interaction().browseEditable(QStringLiteral("tmpcagasto"), all);
        rows_->table().reload();
        grid_->datasetModel()->reload();
    });
}

// Finds the product first and locks the sheet's row after, so the row is not held while the user
// is picking. Without a product the row keeps the typed text.
void frm_cargastock2::lookUp(std::size_t row, const std::string& entry) {
    korvex::forms::PublicVariables& vars = korvex::forms::publicVariables();
    LookupSteps steps;
    steps.tell = [](std::string_view text) {
        interaction().tell(QString::fromStdString(os::cp1252ToUtf8(text)), QString());
    };
    // Called by the lookup rule with its candidates. The picker leaves its answer in "vecpro";
    // closing it without a choice gives nullopt.
    steps.pick = [this, &vars](Table& workf0) -> std::optional<std::string> {
        // Blank before each pick, so an earlier answer is not taken for a new one.
        vars.declare("vecpro", report::Value::text(" "));
        frm_selestock picker(vars, workf0, this);
        if (!picker.run())
            return std::nullopt;
        return os::utf8ToCp1252(vars.text("vecpro"));
    };
    std::optional<std::uint32_t> product = lookupProduct(entry, stock_, workf0_, steps);
    if (!product)
        return;
    stock_.goTo(*product);
    const table::Record found = stock_.record();
    const std::uint32_t recno = rows_->table().recno(row);
    if (!sheet_.lockRecord(recno))
        return;  // Esc at the prompt: the row stays as typed
    // Releases the lock however the function ends from here on: after the write, on the early
    // return below or on an exception.
    struct Unlock {
        Table& t;
        std::uint32_t n;
        ~Unlock() { t.unlockRecord(n); }
    } unlock{sheet_, recno};
    // Read under the lock, so the write below puts back current data. Fields not set here, such as
    // CANT, keep their values.
    sheet_.goTo(recno);
    table::Record line = sheet_.record();
    // WORKF0 and the sheet cut the name to 25 alike.
    line.setString("NOMBRE", std::string(found.raw("NOMBRE")).substr(0, 25));
    line.setString("PRESENTA", found.raw("PRESENTA"));
    line.setString("CODBARRA", found.raw("CODBARRA"));
    // A number that does not fit throws. `line` is still just a copy then, so returning without
    // the write also drops the name, presentation and barcode set above.
    try {
        line.setDecimal("PRECIO", found.getDecimal("PRECIO"));
        line.setDecimal("STOACT", found.getDecimal("STOACT"));
        line.setDecimal("STOFRA", found.getDecimal("STOFRA"));
    } catch (const table::TableError&) {
        interaction().tell(
            QStringLiteral("EL PRECIO O EL STOCK DEL PRODUCTO ") +
                QString::fromStdString(os::cp1252ToUtf8(trimmedCp1252(found.raw("NOMBRE")))) +
                QStringLiteral(" NO ENTRA EN LA PLANILLA"),
            korvex::forms::kMensajesDelSistema, korvex::forms::Icon::Warning);
        return;
    }
    sheet_.write(line);
    refresh();
}

}  // namespace korvex::stock::forms
