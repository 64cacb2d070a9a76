/*
 * Prints the sales of products marked by hand, in two steps that meet in the work file tlinea.
 * buildList writes the candidates there and opens the mark list, which stores the marks in the
 * same file. print checks that this form has built a list with records and then runs the listing,
 * whose select step opens the file again, fills in the sales of the period and returns the marked
 * rows. The file has to be built before it can be printed.
 */
#include "stock/forms/frm_estlinea.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/report/table_dataset.h"
#include "stock/core/tables.h"
#include "stock/core/tlinea.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::ListingDate;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

constexpr const char* kTlinea = "\\korvex\\data\\tlinea";

// localWorkFolder is called for its effect, as its result is dropped; the path itself comes from
// mapping kTlinea.
std::filesystem::path tlineaFile() {
    localWorkFolder();
    return os::paths().mapFile(kTlinea, ".dbf");
}

// Thrown by the selection when MOVIM is not where the map says; told and
// logged already.
struct NotListed {};

}  // namespace

// The table belongs to the caller and must outlive the dialog, whose rows read and write it
// directly.
frm_estlineav::frm_estlineav(table::Table& tlinea, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_estlineav"));
    setWindowTitle(QStringLiteral("Productos"));
    setModal(true);
    rows_ = std::make_unique<report::TableDataset>(tlinea);
    auto* layout = new QVBoxLayout(this);
    grid_ = new korvex::forms::DataGrid(this);
    grid_->setEditableDataset(rows_.get(), {{"X", QStringLiteral("  X"), false},
                                            {"NOMBRE", QStringLiteral("Producto"), true},
                                            {"PRESENTA", QStringLiteral("Presentacion"), true},
                                            {"LABORATOR", QStringLiteral("Labor."), true}});
    // A double click toggles the mark rather than opening the cell's editor;
    // a typed character still edits it.
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0)
            korvex::forms::guarded("frm_estlineav.X", [&] { toggle(i.row()); });
    });
    layout->addWidget(grid_);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    // Qt makes buttons in a dialog auto-default, so Enter pressed in the grid could close the
    // list.
    cerrar_->setAutoDefault(false);
    layout->addWidget(cerrar_);
    connect(cerrar_, &QPushButton::clicked, this, &QDialog::accept);
    resize(700, 420);
}

frm_estlineav::~frm_estlineav() = default;

// `row` must be a row of the list: a negative one would turn into a huge index. The mark is field
// 0 here and grid column 0 in the handler, so X has to stay first in both.
void frm_estlineav::toggle(int row) {
    const std::size_t r = static_cast<std::size_t>(row);
    const report::Value v = rows_->value(r, 0);
    // Both an empty text and a single blank count as unmarked. A typed "b" is neither, so a double
    // click clears it and the next one sets "X".
    const bool blank = v.asText().empty() || v.asText() == " ";
    rows_->setValue(r, 0, report::Value::text(blank ? "X" : " "));
    grid_->datasetModel()->reload();
}

ListingDeclaration frm_estlineaListing() {
    ListingDeclaration d;
    d.form = "frm_estlinea";
    d.caption = QStringLiteral("Estadistica x Linea Productos");
    d.gradient = false;
    d.dates = {ListingDate{"fed", QStringLiteral("Fecha Desde"), true},
               ListingDate{"feh", QStringLiteral("Fecha Hasta"), true}};
    // Runs inside run(). MOVIM is located first, so when it is missing the selection stops before
    // tlinea is opened.
    d.select = [](PublicVariables& v) -> ListingSelection {
        std::optional<std::filesystem::path> movimFile =
            mappedDataTable("frm_estlinea", invoicing::tables::movim().name);
        if (!movimFile)
            throw NotListed{};
        table::Table movim = table::Table::open(*movimFile);
        table::Table tlinea = table::Table::open(tlineaFile());
        // The sums are written before the rows are read, so markedRows returns them with this
        // period's figures.
        fillVend(tlinea, movim, {v.date("fed").yyyymmdd, v.date("feh").yyyymmdd});
        return markedRows(tlinea);
    };
    d.layout = "\\korvex\\reports\\inf_estlinea";
    d.variables = {"fed", "feh"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    return d;
}

frm_estlinea::frm_estlinea(QWidget* parent)
    : korvex::forms::ListingForm(frm_estlineaListing(), korvex::forms::listingServices(), parent) {
    entry_ = new korvex::forms::TextBox(this);
    entry_->setObjectName(QStringLiteral("producto"));
    entry_->setUpperCase(true);
    entry_->setMaxLength(30);
    fields()->insertRow(0, QStringLiteral("Producto"), entry_);
    // Qt sends this on Enter and on loss of focus, so the list can be rebuilt without the text
    // having changed.
    connect(entry_, &QLineEdit::editingFinished, this,
            [this] { korvex::forms::guarded("frm_estlinea.producto", [this] { buildList(); }); });
    // Puts print in front of the base form's run, so its checks come first.
    setRunAction([this] { print(); });
}

void frm_estlinea::buildList() {
    table::Table stock = table::Table::open(dataTable(tables::stock().name));
    table::writeWorkTable(
        selectTlinea(stock, os::utf8ToCp1252(entry_->text().trimmed().toStdString())),
        tlineaFile());
    // Set once the file is written; if the selection or the write throws, the flag keeps its
    // former value.
    built_ = true;
    table::Table tlinea = table::Table::open(tlineaFile());
    // Declared after `tlinea`, so the dialog is destroyed before the table it works on.
    frm_estlineav marks(tlinea, this);
    marks.exec();
}

// built_ keeps a tlinea file left by an earlier opening from being listed.
void frm_estlinea::print() {
    bool listed = false;
    if (built_ && std::filesystem::exists(tlineaFile())) {
        table::Table tlinea = table::Table::open(tlineaFile());
        // Counts candidates, marked or not: five records without a mark pass this test, and the
        // listing then previews empty. The table closes at the end of this block, before the
        // selection opens it again.
        listed = tlinea.recCount() > 0;
    }
    if (!listed) {
        korvex::forms::interaction().tell(QStringLiteral("Sin Datos para Listar"),
                                          QStringLiteral("Mensajes del ZEP"));
        return;
    }
    // NotListed ends here because the user has already been told; other exceptions pass through.
    try {
        run();
    } catch (const NotListed&) {
        // Told and logged by the selection.
    }
}

}  // namespace korvex::stock::forms
