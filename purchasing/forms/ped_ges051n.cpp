/*
 * Shows a wholesaler's orders and edits the one picked, each order having a table of its own.
 * Enter in the code box runs choose(), which fills the list; pick() opens the table named by the
 * selected row into order_ and unlocks the detail page. enter() and remove() change that table and
 * then rebuild the grid through showLines(), while writeFile() exports it; all three return at
 * once when no order is open. choose() does not close an open order, so chosen_ and order_ may
 * belong to different wholesalers.
 */
#include "purchasing/forms/ped_ges051n.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/os/paths.h"
#include "platform/report/table_dataset.h"
#include "purchasing/core/tables.h"
#include "purchasing/forms/purchasing_services.h"
#include "stock/core/tables.h"

namespace korvex::purchasing::forms {

using korvex::forms::guarded;
using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::TextBox;

namespace {

// Folder in the old system's notation; os::paths().map() turns it, with the file name appended,
// into the real path.
constexpr const char* kOrderFileFolder = "\\oldsys\\prg\\pedidos\\";

// Entry box that Esc empties and disables again. The key is not handed on to TextBox, so backing
// out runs none of its own Esc handling; Agregar enables the box for the next try.
class EntryBox : public TextBox {
  public:
    using TextBox::TextBox;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            clear();
            setEnabled(false);
            return;
        }
        TextBox::keyPressEvent(e);
    }
};

}  // namespace

// Opens the three fixed tables before any widget is built; the order's own table waits for pick().
// The window deletes itself on close, so it must be created with new and not used after closing.
ped_ges051n::ped_ges051n(QWidget* parent)
    : QWidget(parent, Qt::Window),
      stock_(table::Table::open(legacyTable("STOCK"), stock::tables::stock())),
      drogueri_(table::Table::open(legacyTable("DROGUERI"), tables::drogueri())),
      pedinro_(table::Table::open(legacyTable("PEDINRO"), tables::pedinro())),
      picker_(defaultNamePicker()) {
    setObjectName(QStringLiteral("ped_ges051n"));
    setWindowTitle(QStringLiteral("Visualiza Pedidos"));
    setAttribute(Qt::WA_DeleteOnClose);
    korvex::forms::degrades(this);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    code_ = new TextBox(this);
    code_->setObjectName(QStringLiteral("codDrogueria"));
    code_->setUpperCase(true);
    code_->setMaxLength(3);
    name_ = new TextBox(this);
    name_->setReadOnly(true);
    number_ = new TextBox(this);
    number_->setReadOnly(true);
    top->addWidget(new QLabel(QString::fromUtf8("Cód.Drogueria"), this), 0, 0);
    top->addWidget(code_, 0, 1);
    top->addWidget(name_, 0, 2);
    top->addWidget(number_, 0, 3);
    layout->addLayout(top);

    pages_ = new QTabWidget(this);
    auto* listPage = new QWidget(pages_);
    auto* listLayout = new QVBoxLayout(listPage);
    orders_ = new korvex::forms::DataGrid(listPage);
    listLayout->addWidget(orders_);
    seleccionar_ = new QPushButton(QStringLiteral("Seleccionar"), listPage);
    seleccionar_->setAutoDefault(false);
    // Stays hidden until choose() finds at least one order to select.
    seleccionar_->setVisible(false);
    listLayout->addWidget(seleccionar_);
    pages_->addTab(listPage, QStringLiteral("Nro de Pedido Generado"));

    auto* detailPage = new QWidget(pages_);
    auto* detailLayout = new QVBoxLayout(detailPage);
    lines_ = new korvex::forms::DataGrid(detailPage);
    detailLayout->addWidget(lines_);
    auto* buttons = new QHBoxLayout;
    agregar_ = new QPushButton(QStringLiteral("Agregar"), detailPage);
    entry_ = new EntryBox(detailPage);
    entry_->setObjectName(QStringLiteral("entry"));
    entry_->setEnabled(false);
    borrar_ = new QPushButton(QStringLiteral("Borrar"), detailPage);
    txt_ = new QPushButton(QStringLiteral("TXT Drog."), detailPage);
    for (QPushButton* b : {agregar_, borrar_, txt_})
        b->setAutoDefault(false);
    buttons->addWidget(agregar_);
    buttons->addWidget(entry_);
    buttons->addWidget(borrar_);
    buttons->addWidget(txt_);
    detailLayout->addLayout(buttons);
    pages_->addTab(detailPage, QStringLiteral("Detalle del Pedido Generado"));
    // The detail page is locked until pick() has opened an order table.
    pages_->setTabEnabled(1, false);
    layout->addWidget(pages_);

    bar_ = new korvex::forms::KorvexBar(this);
    layout->addWidget(bar_);
    bar_->setCommand2Action([this] {
        if (!chosen_)
            interaction().tell(QStringLiteral("DEBE INGRESAR CODIGO DE DROGUERIA!!!"),
                               kMensajesDelSistema);
    });
    // Leaving the box by any key other than Enter does not look the code up, so the list and
    // chosen_ stay as they were.
    connect(code_, &TextBox::left, this, [this](korvex::forms::LeaveKey key) {
        if (key == korvex::forms::LeaveKey::Enter)
            guarded("ped_ges051n.Cod_drog", [this] { choose(); });
    });
    connect(seleccionar_, &QPushButton::clicked, this,
            [this] { guarded("ped_ges051n.Seleccionar", [this] { pick(); }); });
    // Only opens the entry box; the line is added when Enter leaves the box and enter() runs.
    connect(agregar_, &QPushButton::clicked, this, [this] {
        entry_->setEnabled(true);
        entry_->setFocus();
    });
    connect(entry_, &TextBox::left, this, [this](korvex::forms::LeaveKey key) {
        if (key == korvex::forms::LeaveKey::Enter)
            guarded("ped_ges051n.Text1", [this] { enter(); });
    });
    connect(borrar_, &QPushButton::clicked, this,
            [this] { guarded("ped_ges051n.Borrar", [this] { remove(); }); });
    connect(txt_, &QPushButton::clicked, this,
            [this] { guarded("ped_ges051n.TxtDrog", [this] { writeFile(); }); });
}

// Defined here because the header only forward-declares the two dataset types, and unique_ptr
// needs them complete to delete them.
ped_ges051n::~ped_ges051n() = default;

// Sets chosen_ from the typed code or the pop-up list and shows its orders. With no wholesaler,
// the boxes are blanked and the grid gets an empty result with the same PEDINRO fields, so its
// columns remain. "SIN PEDIDO GENERADO" is told only for a chosen wholesaler, as a failed choice
// is not a lack of orders.
void ped_ges051n::choose() {
    chosen_ = chooseWholesaler(drogueri_, code_->text());
    code_->setText(chosen_ ? shown(chosen_->code) : QString());
    name_->setText(chosen_ ? shown(chosen_->name) : QString());
    table::Result list =
        chosen_ ? ordersOf(pedinro_, chosen_->code) : table::Result(tables::pedinro().fields);
    orderList_ = std::make_unique<report::ResultDataset>(std::move(list));
    orders_->setDataset(orderList_.get(), {{"pednro", QStringLiteral("Ped.Nro"), true},
                                           {"peddro", QStringLiteral("Cod.Drog."), true},
                                           {"peddeta", QStringLiteral("Detalle"), true},
                                           {"pedfecha", QStringLiteral("Fecha"), true},
                                           {"pedhora", QStringLiteral("Hora"), true},
                                           {"pedestado", QStringLiteral("Estado"), true}});
    const int count = static_cast<int>(orderList_->rowCount());
    seleccionar_->setVisible(count > 0);
    // Starts on the last row of the list: with 4 orders, row 3.
    if (count > 0)
        orders_->setCurrentRow(count - 1);
    else if (chosen_)
        interaction().tell(QStringLiteral("SIN PEDIDO GENERADO"), kMensajesDelSistema);
}

// Opens the table named in PEDDETA of the selected order. The name is checked first as a plain
// file name and then for existence, so that each failure gets its own message; only after both is
// the table opened and the detail page unlocked.
void ped_ges051n::pick() {
    const int row = orders_->currentRow();
    if (!orderList_ || row < 0)
        return;
    const table::RowRef line = orderList_->result().ref(static_cast<std::size_t>(row));
    number_->setText(QString::number(line.number("PEDNRO").toInt64()));
    pages_->setCurrentIndex(1);
    const std::string deta(table::trim(line.text("PEDDETA")));
    if (deta.empty())
        return;
    // In place of the order opened before, whatever this pick finds.
    lines_->setEditableDataset(nullptr);
    // Order matters: the grid has just let go of the dataset, and the dataset was built over
    // *order_, so it goes before the table does.
    orderLines_.reset();
    order_.reset();
    pages_->setTabEnabled(1, false);
    // The register's name must stay a file of the data folder.
    if (!isPlainFileName(deta)) {
        tellSkipped("ped_ges051n.Seleccionar",
                    QStringLiteral("EL NOMBRE DE LA TABLA DEL PEDIDO NO ES VALIDO"),
                    "PEDDETA '" + deta + "' is no plain file name",
                    table::ErrorCode::InvalidArgument);
        return;
    }
    const std::filesystem::path mapped =
        os::paths().map(std::string("\\oldsys\\prg\\dbf\\") + deta);
    // Tested before opening, so a missing table is told by name and the detail page stays locked.
    if (!std::filesystem::exists(mapped)) {
        interaction().tell(
            QStringLiteral("NO EXISTE LA TABLA DEL PEDIDO %1").arg(QString::fromStdString(deta)),
            kMensajesDelSistema);
        return;
    }
    order_ = table::Table::open(mapped);
    order_->setLockWait(lockPrompt());
    // Copied now because choose() can change chosen_ while this order stays open; writeFile()
    // would otherwise put the order under another wholesaler's file name. It is empty when no
    // wholesaler is chosen, and writeFile() tests the name before using it.
    orderArchenv_ = chosen_ ? chosen_->archenv : std::string();
    // A remembered record number means nothing in the newly opened table.
    lastRemoved_.reset();
    // An order without records is still shown, so lines can be added to it.
    if (order_->recCount() == 0)
        interaction().notice(QStringLiteral("NO EXISTEN CANTIDADES PENDIENTES PARA ESE PEDIDO"),
                             2000);
    showLines();
    pages_->setTabEnabled(1, true);
    pages_->setCurrentIndex(1);
}

// Rebuilds the grid from order_, which must be open. Callers run it after each change to the
// table's lines, and it tries to keep the cursor at the same row position.
void ped_ges051n::showLines() {
    // Held true while the grid is refilled, so that row changes caused by the reload are not taken
    // for the operator moving off a line.
    reloading_ = true;
    const int current = lines_->currentRow();
    orderLines_ = std::make_unique<report::TableDataset>(*order_);
    lines_->setEditableDataset(orderLines_.get(),
                               {{"falcan", QStringLiteral("Cant."), false},
                                {"stoact", QStringLiteral("St.Act."), false},
                                {"stofra", QStringLiteral("St.Frac."), false},
                                {"falest", QStringLiteral("Estado"), false},
                                {"nombre", QStringLiteral("Nombre"), false},
                                {"presenta", QStringLiteral("Presentacion"), false},
                                {"laborator", QStringLiteral("Laboratorio"), false}});
    const int count = static_cast<int>(orderLines_->rowCount());
    // The old row may no longer exist: row 7 of a list now 5 long becomes 4, and -1 (no current
    // row) becomes 0. An empty list is skipped, since clamp needs an upper bound not below the
    // lower one.
    if (count > 0)
        lines_->setCurrentRow(std::clamp(current, 0, count - 1));
    connect(
        lines_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] {
            // Moving to another line ends the chance to bring back the removed one; the next
            // Borrar then removes the current line.
            if (!reloading_)
                lastRemoved_.reset();
        },
        Qt::UniqueConnection);
    reloading_ = false;
}

// Adds the typed product to the open order. Blank input is ignored. When the entry rule yields no
// product, the box is emptied but stays enabled with the focus for another try; after a line is
// added it is disabled until Agregar is pressed again.
void ped_ges051n::enter() {
    if (!order_)
        return;
    const std::string typed = stored(entry_->text());
    if (table::trim(typed).empty())
        return;
    std::optional<std::uint32_t> recno = enterProduct(typed, stock_, entrySteps(picker_));
    if (!recno) {
        entry_->clear();
        entry_->setFocus();
        return;
    }
    appendOrderLine(*order_, stock_, *recno);
    entry_->clear();
    entry_->setEnabled(false);
    // Without this, a Borrar after adding a line would act on the line removed earlier instead of
    // the current one.
    lastRemoved_.reset();
    showLines();
}

// Works as a toggle on one record. If record 12 is removed, lastRemoved_ holds 12; a second press
// calls removeOrderLine for 12 again, forgets it and puts the cursor back on it. A third press
// therefore removes it anew.
void ped_ges051n::remove() {
    if (!order_ || !orderLines_)
        return;
    if (lastRemoved_) {
        // Pressed again before moving off the line: it comes back, cleared.
        removeOrderLine(*order_, *lastRemoved_, lockPrompt());
        // Copied before the reset, which destroys the value held in the optional.
        const std::uint32_t back = *lastRemoved_;
        lastRemoved_.reset();
        showLines();
        // Looks the line up by record number, since its row may differ after the reload.
        for (std::size_t i = 0; i < orderLines_->rowCount(); ++i)
            if (orderLines_->recno(i) == back)
                lines_->setCurrentRow(static_cast<int>(i));
        return;
    }
    const int row = lines_->currentRow();
    if (row < 0)
        return;
    const std::uint32_t recno = orderLines_->recno(static_cast<std::size_t>(row));
    removeOrderLine(*order_, recno, lockPrompt());
    showLines();
    // Set last, once the grid is rebuilt, so that nothing done during the reload can clear it.
    lastRemoved_ = recno;
}

// Writes the open order to the wholesaler's file and tells exactly one outcome: bad name,
// quantities too large, write failure or success.
void ped_ges051n::writeFile() {
    if (!order_)
        return;
    // The name comes from table data and is appended to a folder, so it must be a plain file name
    // to keep the target inside that folder.
    if (!isPlainFileName(orderArchenv_)) {
        tellSkipped("ped_ges051n.TxtDrog",
                    QStringLiteral("LA DROGUERIA NO TIENE UN NOMBRE DE ARCHIVO VALIDO: NO SE "
                                   "GENERO EL ARCHIVO"),
                    "ARCHENV '" + orderArchenv_ + "' is no plain file name",
                    table::ErrorCode::InvalidArgument);
        return;
    }
    const std::filesystem::path target =
        os::paths().map(std::string(kOrderFileFolder) + orderArchenv_);
    OrderFile f = writeOrderFile(*order_, target);
    // Tested before `written`, so that this refusal lists the products at fault instead of
    // appearing as a write error. The file has three digits for a quantity: 999 fits, 1000 does
    // not.
    if (!f.tooLarge.empty()) {
        QStringList names;
        for (const std::string& n : f.tooLarge)
            names << shown(n);
        tellSkipped("ped_ges051n.TxtDrog",
                    QStringLiteral("CANTIDADES MAYORES A 999 (EL ARCHIVO LLEVA TRES CIFRAS): "
                                   "NO SE GENERO EL ARCHIVO\n") +
                        names.join(QLatin1Char('\n')),
                    target.string() + ": quantities above 999", table::ErrorCode::ValueDoesNotFit);
        return;
    }
    if (!f.written) {
        tellSkipped("ped_ges051n.TxtDrog",
                    QStringLiteral("NO SE PUDO GRABAR EL ARCHIVO %1: QUEDA EL ANTERIOR")
                        .arg(QString::fromStdString(orderArchenv_)),
                    f.error, table::ErrorCode::IoError);
        return;
    }
    interaction().tell(QStringLiteral("Archivo TxT Generado para Drogueria"), kMensajesDelSistema);
}

}  // namespace korvex::purchasing::forms
