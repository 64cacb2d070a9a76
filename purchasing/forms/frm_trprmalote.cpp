/*
 * Lists the units of a product that are in stock within a date range, and takes a chosen one out.
 * alfa() leaves the product's code in the public variable vecpro; buscar() reads it with the two
 * dates and fills both the TMPMALOT work table and the grid's dataset. selecciono() copies the
 * current row's product code and serial into cod and ser, and sacarlo() works from those two
 * variables, so a unit must be selected before it can be taken out. After a removal the list is
 * read again and the selection is cleared.
 */
#include "purchasing/forms/frm_trprmalote.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/report/table_dataset.h"
#include "platform/table/value.h"
#include "purchasing/core/tables.h"
#include "purchasing/core/traceable_units.h"
#include "purchasing/forms/purchasing_services.h"
#include "purchasing/forms/trace_site.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/login_gate.h"
#include "stock/core/lookup.h"
#include "stock/core/tables.h"
#include "stock/forms/frm_selestock.h"

namespace korvex::purchasing::forms {

using korvex::forms::guarded;
using korvex::forms::interaction;
using korvex::forms::publicVariables;
using korvex::forms::TextBox;
using report::Value;

namespace {

constexpr int kPrefix = 6;  // a name search looks at the entry's first six characters

// The grid's columns over TMPMALOT, in its field order.
std::vector<korvex::forms::GridColumn> columns() {
    // The first name in each entry must match a column built by datasetColumns(), where the names
    // are in lower case. The last column, with no caption, holds the product code that
    // selecciono() reads.
    return {{"can_stock", QStringLiteral("Sto"), true},
            {"cod_lote", QStringLiteral("Cod.Lote"), true},
            {"gtin", QStringLiteral("Gtin"), true},
            {"num_serie", QStringLiteral("Num.Ser."), true},
            {"fec_alta", QStringLiteral("Fecha"), true},
            {"temp_compr", QStringLiteral("P.Vta"), true},
            {"cpbt_compr", QStringLiteral("Nro.Cpbt"), true},
            {"vali_compr", QStringLiteral("Nro.Valida"), true},
            {"cod_alfa", QString(), true}};
}

// Derives the dataset's columns from the TMPMALOT definition, so type, length and decimals follow
// the table. Field types other than numeric and date become text. The order matters as well:
// buscar() adds its values by position, not by name.
std::vector<report::Column> datasetColumns() {
    std::vector<report::Column> out;
    for (const table::FieldDef& f : tables::tmpmalot().fields) {
        report::ColumnType type = f.type == table::FieldType::Numeric ? report::ColumnType::Number
                                  : f.type == table::FieldType::Date  ? report::ColumnType::Date
                                                                      : report::ColumnType::Text;
        std::string name = f.name;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.push_back({name, type, f.length, f.decimals});
    }
    return out;
}

}  // namespace

// Each step that fails returns nullptr before a window exists. The work table is opened for
// exclusive use, since each search rewrites it, and emptied of rows left from an earlier use.
QWidget* frm_trprmalote::open(QWidget* mainWindow) {
    if (!shell::forms::passGate("frm_trprmalote", mainWindow))
        return nullptr;
    std::optional<std::string> folder = traceDataFolder();
    if (!folder)
        return nullptr;
    std::optional<table::Table> work = exclusiveWorkTable(tables::tmpmalot());
    if (!work)
        return nullptr;
    work->zap();
    return new frm_trprmalote(std::make_unique<TraceShared>(*folder), std::move(*work));
}

// These window flags keep the title bar but leave out the system's close button, so "Cerrar" is
// the visible way out. The dataset gets its columns here, before the grid is given its address.
frm_trprmalote::frm_trprmalote(std::unique_ptr<TraceShared> shared, table::Table tmpmalot)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      shared_(std::move(shared)),
      tmpmalot_(std::move(tmpmalot)),
      rows_(datasetColumns()) {
    setObjectName(QStringLiteral("frm_trprmalote"));
    setWindowTitle(QStringLiteral("Control del PRMALOTE"));
    setAttribute(Qt::WA_DeleteOnClose);
    korvex::forms::degrades(this);
    korvex::forms::PublicVariables& v = publicVariables();
    // Blank at the start: vecpro until alfa() finds a product, cod and ser until a row is
    // selected. sacarlo() refuses to go on while either of the last two is blank.
    for (const char* name : {"vecpro", "cod", "ser"})
        v.declare(name, Value::text(""));
    v.declare("stVie", Value::number(report::Decimal::of(0, 0)));
    v.declare("stAct", Value::number(report::Decimal::of(0, 0)));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto box = [&](const char* name, bool readOnly) {
        auto* b = new TextBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setReadOnly(readOnly);
        return b;
    };
    producto_ = box("producto", false);
    producto_->setUpperCase(true);
    producto_->setToolTip(QStringLiteral("Ingrese Nombre del producto"));
    nombre_ = box("nombre", true);
    presenta_ = box("presenta", true);
    grid->addWidget(new QLabel(QStringLiteral("Producto"), this), 0, 0);
    grid->addWidget(producto_, 0, 1);
    grid->addWidget(nombre_, 0, 2);
    grid->addWidget(presenta_, 0, 3);
    desde_ = new korvex::forms::DateBox(this);
    hasta_ = new korvex::forms::DateBox(this);
    desde_->setToolTip(QStringLiteral("Fecha Desde a consultar"));
    hasta_->setToolTip(QStringLiteral("Fecha Hasta a consultar"));
    // Both ends of the range start at today, so older units show up only after "Fecha Desde" is
    // moved back.
    desde_->setToday();
    hasta_->setToday();
    buscar_ = new QPushButton(QStringLiteral("Buscar"), this);
    buscar_->setToolTip(QStringLiteral("Busca dentro del Rango de Fecha solicitado"));
    grid->addWidget(new QLabel(QStringLiteral("Fecha Desde"), this), 1, 0);
    grid->addWidget(desde_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Fecha Hasta"), this), 1, 2);
    grid->addWidget(hasta_, 1, 3);
    grid->addWidget(buscar_, 1, 4);
    layout->addLayout(grid);
    grid_ = new korvex::forms::DataGrid(this);
    // The grid is given a pointer to the member dataset, which lives as long as the window;
    // buscar() refills that same object.
    grid_->setDataset(&rows_, columns());
    layout->addWidget(grid_);
    auto* unit = new QHBoxLayout;
    selecciono_ = new QPushButton(QStringLiteral("Selecciono"), this);
    cod_ = box("codAlfabeta", true);
    ser_ = box("numSerie", true);
    sacarlo_ = new QPushButton(QStringLiteral("Sacarlo"), this);
    sacarlo_->setToolTip(QStringLiteral("Saca de la lista el productos por su num.serie"));
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar_->setToolTip(QStringLiteral("Cerrar"));
    unit->addWidget(selecciono_);
    unit->addWidget(new QLabel(QStringLiteral("Cod.Alfabeta"), this));
    unit->addWidget(cod_);
    unit->addWidget(new QLabel(QStringLiteral("Num.Serie"), this));
    unit->addWidget(ser_);
    unit->addWidget(sacarlo_);
    unit->addStretch();
    unit->addWidget(cerrar_);
    layout->addLayout(unit);
    for (QPushButton* b : {buscar_, selecciono_, sacarlo_, cerrar_})
        b->setAutoDefault(false);

    connect(producto_, &TextBox::left, this,
            [this] { guarded("frm_trprmalote.Producto", [this] { alfa(); }); });
    connect(buscar_, &QPushButton::clicked, this,
            [this] { guarded("frm_trprmalote.Buscar", [this] { buscar(true); }); });
    connect(selecciono_, &QPushButton::clicked, this,
            [this] { guarded("frm_trprmalote.Selecciono", [this] { selecciono(); }); });
    connect(sacarlo_, &QPushButton::clicked, this,
            [this] { guarded("frm_trprmalote.Sacarlo", [this] { sacarlo(); }); });
    connect(cerrar_, &QPushButton::clicked, this, [this] { QWidget::close(); });
}

frm_trprmalote::~frm_trprmalote() = default;

// Finds the product by the start of its name. The work table is opened for this one search and not
// held by the window; if it can't be had exclusively, the search ends with the product unchanged.
// A blank entry does nothing.
void frm_trprmalote::alfa() {
    const std::string entry = stored(producto_->text());
    if (table::trim(entry).empty())
        return;
    std::optional<table::Table> workf0 = exclusiveWorkTable(stock::tables::workf0());
    if (!workf0)
        return;
    workf0->zap();
    // Cut to six characters, then trailing blanks dropped: "ACIDO FOLICO" becomes "ACIDO " and
    // then "ACIDO". The min() keeps the length within a shorter entry.
    std::string prefix = entry.substr(0, std::min<std::size_t>(kPrefix, entry.size()));
    prefix = std::string(table::trimRight(prefix));
    stock::fillCandidates(shared_->stock, *workf0, prefix);
    if (workf0->recCount() == 0) {
        interaction().tell(QString::fromUtf8("NO SE ENCONTRO EN ARCHIVO « ALFA »"));
        return;
    }
    korvex::forms::PublicVariables& v = publicVariables();
    stock::forms::frm_selestock picker(v, *workf0, this);
    // Only a choice takes a product: "Cerrar" leaves the one chosen before.
    if (picker.run() && !workf0->eof()) {
        // The code is kept in UTF-8 and without padding in the public variable; buscar() turns it
        // back with stored() before it searches the table.
        v.setText("vecpro", os::cp1252ToUtf8(table::trimRight(workf0->record().raw("WORCOD"))));
        nombre_->setText(shown(workf0->record().raw("WORNOM")));
        presenta_->setText(shown(workf0->record().raw("WORPRES")));
    }
    workf0->zap();
}

// Runs the search and shows the result. With tell set, an empty result gives a message; sacarlo()
// passes false to refresh the list quietly.
bool frm_trprmalote::buscar(bool tell) {
    // Both date boxes must take in what was typed before their dates are read for the range.
    desde_->commit();
    hasta_->commit();
    const table::Result units = unitsInStock(
        shared_->prmalote, stored(QString::fromStdString(publicVariables().text("vecpro"))),
        desde_->date().yyyymmdd, hasta_->date().yyyymmdd);
    // The same result goes to the work table and, below, to the grid's rows, so the two hold the
    // same units.
    writeTmpmalot(tmpmalot_, units);
    rows_.clear();
    for (std::size_t i = 0; i < units.rowCount(); ++i) {
        std::vector<Value> row;
        for (std::size_t c = 0; c < units.columnCount(); ++c) {
            const table::Value& value = units.row(i)[c];
            // Numbers and dates go through fromTable as they are. Text is made again from the
            // table's value, from code page 1252 to UTF-8 and without trailing blanks, since
            // selecciono() passes these strings on to boxes and public variables.
            Value shownValue = report::fromTable(value);
            if (shownValue.kind() == Value::Kind::Text)
                shownValue = Value::text(os::cp1252ToUtf8(table::trimRight(value.asText())));
            row.push_back(shownValue);
        }
        rows_.addRow(std::move(row));
    }
    // Set again after the refill, and before row 0 is made current, so that the selection falls on
    // the new rows.
    grid_->setDataset(&rows_, columns());
    if (rows_.rowCount() > 0)
        grid_->setCurrentRow(0);
    else if (tell)
        interaction().tell(QStringLiteral("Producto no encontrado"));
    return rows_.rowCount() > 0;
}

// Marks the unit "Sacarlo" will take out. Without a current row, as in an empty list, the earlier
// selection stays.
void frm_trprmalote::selecciono() {
    const int row = grid_->currentRow();
    if (row < 0)
        return;
    const auto r = static_cast<std::size_t>(row);
    // columnIndex is dereferenced without a test: both names must remain fields of TMPMALOT, whose
    // definition the dataset's columns come from.
    const std::string cod = rows_.value(r, *rows_.columnIndex("cod_alfa")).asText();
    const std::string ser = rows_.value(r, *rows_.columnIndex("num_serie")).asText();
    publicVariables().setText("cod", cod);
    publicVariables().setText("ser", ser);
    cod_->setText(QString::fromStdString(cod));
    ser_->setText(QString::fromStdString(ser));
}

// Takes the selected unit out through takeOut, which is given the stock tables, the operator and
// the lock prompt. Product code and serial come from the public variables, so moving to another
// row without pressing "Selecciono" doesn't change which unit goes.
void frm_trprmalote::sacarlo() {
    korvex::forms::PublicVariables& v = publicVariables();
    const std::string cod = stored(QString::fromStdString(v.text("cod")));
    const std::string ser = stored(QString::fromStdString(v.text("ser")));
    if (table::trim(cod).empty() || table::trim(ser).empty()) {
        interaction().tell(QStringLiteral("NO IDENTIFICADO"));
        return;
    }
    shell::ErrorLog& reporter = shell::forms::sysErrLog();
    TraceTables t{shared_->stock, shared_->critico, shared_->prmalote};
    const TakeOutResult r =
        takeOut(t, reporter, cod, ser, stored(QString::fromStdString(v.wvende())), lockPrompt());
    // Names the unit in the log line that is written when its lock is given up.
    const std::string unit = "unit " + cod + " " + ser;
    // The first three outcomes return, leaving list and selection in place so the user can try
    // again. The last two break out of the switch instead: stock has already been reduced, so the
    // list must be read again.
    switch (r.outcome) {
        case TakeOutOutcome::NotIdentified:
            interaction().tell(QStringLiteral("NO IDENTIFICADO"));
            return;
        case TakeOutOutcome::Locked:
            tellSkipped("frm_trprmalote.Sacarlo",
                        QStringLiteral("LA UNIDAD ESTA EN USO EN OTRA TERMINAL: NO SE SACO"),
                        "PRMALOTE.DBF: lock given up, " + unit + " not taken out");
            return;
        case TakeOutOutcome::PackNotMoved:
            // The movement rule logged why.
            interaction().tell(QStringLiteral("NO SE PUDO DESCONTAR EL STOCK: LA UNIDAD NO SE "
                                              "SACO\n\n") +
                                   QString::fromStdString(os::cp1252ToUtf8(r.detail)),
                               korvex::forms::kMensajesDelSistema, korvex::forms::Icon::Warning);
            return;
        // Half done: the pack has left stock but the unit's row doesn't say so. The message sends
        // the user to PRMALOTE, and the selection is then cleared, so a second click can't reduce
        // the stock again.
        case TakeOutOutcome::MarkFailed:
            interaction().tell(QStringLiteral("SE DESCONTO EL STOCK PERO LA UNIDAD NO QUEDO "
                                              "MARCADA COMO SACADA: REVISE PRMALOTE"),
                               korvex::forms::kMensajesDelSistema, korvex::forms::Icon::Warning);
            break;
        case TakeOutOutcome::TakenOut:
            interaction().tell(QStringLiteral("Sacado de Lista de trazabilidad"));
            break;
    }
    // Quiet on purpose: if the unit just taken out was the only one listed, the search finds 0
    // rows, and "Producto no encontrado" would follow the message of success.
    buscar(false);  // buscablanco
    limpia();
}

// Empties the public variables along with the boxes. sacarlo() reads only the variables, so
// clearing just the boxes would leave the old unit selected with nothing on screen to show it.
void frm_trprmalote::limpia() {
    for (TextBox* b : {producto_, nombre_, presenta_, cod_, ser_})
        b->clear();
    publicVariables().setText("cod", "");
    publicVariables().setText("ser", "");
}

}  // namespace korvex::purchasing::forms
