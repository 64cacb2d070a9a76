/*
 * Receives traceable units into stock one at a time, from a DataMatrix scan, a barcode or a
 * product name. When the entry box is left, left() sends its text down the path of the chosen
 * entry type; each path that finds a product puts its code in the public variable vecpro and its
 * name and presentation in the read-only boxes. ingresar() then takes the product from vecpro, not
 * from the entry box, adds the unit and voucher boxes, and hands everything to receiveUnit, whose
 * outcome decides the message. The supplier picker answers through public variables too, so the
 * constructor declares them before any handler can run.
 */
#include "purchasing/forms/frm_trmanual.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/picker_base.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/report/dataset.h"
#include "platform/table/value.h"
#include "purchasing/core/datamatrix.h"
#include "purchasing/core/suppliers.h"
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

using korvex::forms::Answer;
using korvex::forms::guarded;
using korvex::forms::interaction;
using korvex::forms::publicVariables;
using korvex::forms::TextBox;
using report::Value;

namespace {

// Most characters of the entry a name search uses. "ACIDO FOLICO" is cut to "ACIDO " and, once
// alfa() drops the trailing blank, searches as "ACIDO"; a shorter entry such as "ASP" is used
// whole.
constexpr int kPrefix = 6;
const QString kNoProduct = QStringLiteral("Producto no encontrado");

// frm_seleprove: the suppliers by name; only Enter on a row chooses.
class frm_seleprove : public korvex::forms::DatasetPicker {
  public:
    // The second list pairs a column with the public variable that carries it back:
    // chooseSupplier() reads codp and nomp after run(), so renaming one here means renaming it
    // there.
    frm_seleprove(korvex::forms::PublicVariables& vars, const report::Dataset& rows,
                  QWidget* parent)
        : DatasetPicker(QStringLiteral("Seleccion  de  Proveedores"), rows,
                        {{"procod", QStringLiteral("Codigo"), true},
                         {"proraz", QStringLiteral("Razon Social"), true},
                         {"procuit", QStringLiteral("Cuit / Gln"), true}},
                        {{"procod", "codp"}, {"proraz", "nomp"}}, vars, {}, parent) {
        setObjectName(QStringLiteral("frm_seleprove"));
        seleccionar()->hide();
        // With a row already current, Enter works at once. An empty supplier list has no row 0 to
        // select.
        if (rows.rowCount() > 0)
            list()->setCurrentRow(0);
    }
};

}  // namespace

// In a DataMatrix code the group separator ends a field of variable length, such as serial or lot.
// If it were lost, ingmatrix() would get two fields run together. Both forms a scanner may send
// end in the same single U+001D, and the key goes no further, so it can't be inserted twice.
void ScanBox::keyPressEvent(QKeyEvent* e) {
    const bool ctrlBracket =
        e->key() == Qt::Key_BracketRight && (e->modifiers() & Qt::ControlModifier);
    if (ctrlBracket || e->text() == QString(QChar(0x1d))) {
        insert(QString(QChar(0x1d)));
        return;
    }
    TextBox::keyPressEvent(e);
}

// Each step can end the opening with nullptr, and no window is built until all have passed. The
// work table is taken exclusively because alfa() empties and refills it; zap() here drops rows
// left by an earlier use.
QWidget* frm_trmanual::open(QWidget* mainWindow) {
    if (!shell::forms::passGate("frm_trmanual", mainWindow))
        return nullptr;
    std::optional<std::string> folder = traceDataFolder();
    if (!folder)
        return nullptr;
    std::optional<table::Table> workf0 = exclusiveWorkTable(stock::tables::workf0());
    if (!workf0)
        return nullptr;
    workf0->zap();
    return new frm_trmanual(std::make_unique<TraceShared>(*folder), std::move(*workf0));
}

frm_trmanual::frm_trmanual(std::unique_ptr<TraceShared> shared, table::Table workf0)
    : QWidget(nullptr, Qt::Window), shared_(std::move(shared)), workf0_(std::move(workf0)) {
    setObjectName(QStringLiteral("frm_trmanual"));
    setWindowTitle(QStringLiteral("Ingreso Manual de PRODUCTO TRAZABLES"));
    setAttribute(Qt::WA_DeleteOnClose);
    korvex::forms::degrades(this);
    korvex::forms::PublicVariables& v = publicVariables();
    // vecpro carries the chosen product from the lookups to ingresar(), and codp and nomp the
    // chosen supplier. Declaring them as blank text means a new window starts with no product,
    // which ingresar() checks for.
    for (const char* name : {"vecpro", "cld", "codp", "nomp"})
        v.declare(name, Value::text(""));
    v.declare("stVie", Value::number(report::Decimal::of(0, 0)));
    v.declare("stAct", Value::number(report::Decimal::of(0, 0)));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    auto line = [&](const char* caption, std::initializer_list<QWidget*> widgets) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        int col = 1;
        for (QWidget* w : widgets)
            grid->addWidget(w, row, col++);
        ++row;
    };
    // A width of 0 leaves the box without a length limit of its own, as for the product's name and
    // presentation, which are display only.
    auto box = [&](const char* name, int width, bool readOnly) {
        auto* b = new TextBox(this);
        b->setObjectName(QString::fromLatin1(name));
        if (width > 0)
            b->setMaxLength(width);
        b->setReadOnly(readOnly);
        return b;
    };
    tipo_ = new QComboBox(this);
    // The entry types come from a table, but left() acts only on the three names it knows. A new
    // row in that table shows up in the list and does nothing until left() gets a branch for it.
    table::Table tipos = table::Table::open(
        os::paths().mapFile("c:\\korvex\\data\\tipoingr", ".dbf"), tables::tipoingr());
    tipos.scan([&](std::uint32_t, const table::Record& r) {
        tipo_->addItem(shown(r.raw("DETALLE")));
        return true;
    });
    line("Tipo Ingreso", {tipo_});
    entry_ = new ScanBox(this);
    entry_->setObjectName(QStringLiteral("entrada"));
    nombre_ = box("nombre", 0, true);
    presenta_ = box("presenta", 0, true);
    line("Producto", {entry_, nombre_});
    line("Presentacion", {presenta_});
    gtin_ = box("gtin", 14, false);
    serie_ = box("serie", 25, false);
    lote_ = box("lote", 25, false);
    vence_ = new korvex::forms::DateBox(this);
    line("GTIN producto", {gtin_, new QLabel(QStringLiteral("(01)"), this)});
    line("Serie", {serie_, new QLabel(QStringLiteral("(21)"), this)});
    line("Lote", {lote_, new QLabel(QStringLiteral("(L)"), this)});
    line("Fecha Vencimiento", {vence_, new QLabel(QStringLiteral("(V)"), this)});
    // Read-only: the supplier's code is filled by chooseSupplier(), while the name beside it can
    // be typed.
    cod_ = box("cod", 4, true);
    razon_ = box("razon", 40, false);
    pto_ = box("ptoVta", 4, false);
    nro_ = box("nroCpbt", 8, false);
    line("Cod.", {cod_});
    line("Razon Social", {razon_});
    line("Pto.Vta", {pto_});
    line("Nro Cpbt", {nro_});
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    limpiar_ = new QPushButton(QStringLiteral("Limpiar"), this);
    ingresar_ = new QPushButton(QStringLiteral("Ingresar"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    for (QPushButton* b : {limpiar_, ingresar_, cerrar_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    auto modeChanged = [this] {
        // Names are typed in capitals; a DataMatrix serial keeps its case.
        entry_->setUpperCase(mode() == "ALFABETICO");
        limpiar();
    };
    // Run by hand once, for the type the list starts on. The signal is connected only afterwards:
    // filling the list changes its index from -1 to 0, and at that point the boxes the handler
    // touches did not exist yet.
    modeChanged();
    connect(tipo_, &QComboBox::currentIndexChanged, this, modeChanged);
    connect(entry_, &TextBox::left, this,
            [this] { guarded("frm_trmanual.Producto", [this] { left(); }); });
    // Only a blank name opens the supplier list, so leaving the box with a name in it doesn't
    // interrupt. To change supplier, clear the name and leave the box.
    connect(razon_, &TextBox::left, this, [this] {
        guarded("frm_trmanual.RazonSocial", [this] {
            if (razon_->text().trimmed().isEmpty())
                chooseSupplier();
        });
    });
    connect(limpiar_, &QPushButton::clicked, this, [this] { limpiar(); });
    connect(ingresar_, &QPushButton::clicked, this,
            [this] { guarded("frm_trmanual.Ingresar", [this] { ingresar(); }); });
    connect(cerrar_, &QPushButton::clicked, this, [this] { QWidget::close(); });
}

// Defined here because the header only forward-declares TraceShared, and unique_ptr needs the full
// type to delete it.
frm_trmanual::~frm_trmanual() = default;

// Trimmed and in capitals, so the comparisons with "DATAMATRIX", "ALFABETICO" and "COD.BARRA"
// don't depend on how the table row is padded or cased.
std::string frm_trmanual::mode() const {
    return tipo_->currentText().trimmed().toUpper().toStdString();
}

void frm_trmanual::left() {
    const std::string m = mode();
    if (m == "DATAMATRIX")
        ingmatrix();
    else if (m == "ALFABETICO")
        alfa();
    else if (m == "COD.BARRA")
        barcode(stored(entry_->text().trimmed()), true);
}

// productByBarcode leaves the stock table on the product it found, and the name and presentation
// are read from that record, so nothing may move the table in between. A blank code does nothing;
// an unknown one gives a message and leaves vecpro and the boxes as they were.
void frm_trmanual::barcode(const std::string& code, bool clearUnit) {
    if (table::trim(code).empty())
        return;
    std::optional<std::string> codigo = productByBarcode(shared_->stock, code);
    if (!codigo) {
        interaction().tell(kNoProduct);
        return;
    }
    publicVariables().setText("vecpro", os::cp1252ToUtf8(table::trimRight(*codigo)));
    nombre_->setText(shown(shared_->stock.record().raw("NOMBRE")));
    presenta_->setText(shown(shared_->stock.record().raw("PRESENTA")));
    // Serial, lot, GTIN and expiry belong to one unit. A plain barcode carries none of them, so
    // the previous unit's values must go; a DataMatrix scan passes false and writes its own.
    if (clearUnit) {
        for (TextBox* b : {gtin_, serie_, lote_})
            b->clear();
        vence_->clearDate();
    }
}

void frm_trmanual::ingmatrix() {
    const ScanResult r = purchasing::ingmatrix(stored(entry_->text()));
    switch (r.kind) {
        case ScanResult::Kind::NotRecognised:
            interaction().tell(QStringLiteral("CODIGO DATAMATRIX NO RECONOCIDO"));
            return;
        case ScanResult::Kind::Barcode:
            barcode(r.barcode, true);
            return;
        case ScanResult::Kind::DataMatrix: {
            // Looked up here first because barcode() returns nothing: after an unknown product the
            // unit boxes must not be filled. For a known one barcode() repeats the lookup and sets
            // vecpro and the names.
            std::optional<std::string> codigo = productByBarcode(shared_->stock, r.barcode);
            if (!codigo) {
                interaction().tell(kNoProduct);
                return;
            }
            barcode(r.barcode, false);
            gtin_->setText(QString::fromStdString(r.gtin));
            serie_->setText(shown(r.serie));
            lote_->setText(shown(r.lote));
            vence_->setDate(report::Date{r.vence});
            return;
        }
    }
}

// Searches by name in two steps: fillCandidates puts the matching products in the work table, then
// the picker lets the user choose one. Leaving the picker without a choice keeps the earlier
// product.
void frm_trmanual::alfa() {
    const std::string entry = stored(entry_->text());
    if (table::trim(entry).empty())
        return;
    workf0_.zap();
    const std::string prefix(
        table::trimRight(entry.substr(0, std::min<std::size_t>(kPrefix, entry.size()))));
    stock::fillCandidates(shared_->stock, workf0_, prefix);
    if (workf0_.recCount() == 0) {
        interaction().tell(QString::fromUtf8("NO SE ENCONTRO EN ARCHIVO « ALFA »"));
        return;
    }
    stock::forms::frm_selestock picker(publicVariables(), workf0_, this);
    // After a choice the work table's current record is the answer, so it is read before the zap()
    // below empties the table. The eof() test covers a table that stands on no record.
    if (picker.run() && !workf0_.eof()) {
        publicVariables().setText(
            "vecpro", os::cp1252ToUtf8(table::trimRight(workf0_.record().raw("WORCOD"))));
        nombre_->setText(shown(workf0_.record().raw("WORNOM")));
        presenta_->setText(shown(workf0_.record().raw("WORPRES")));
    }
    workf0_.zap();
}

// Copies the suppliers into a dataset in memory, sorted by name, with the text turned from code
// page 1252 to UTF-8 and the padding cut, and shows that in the picker.
void frm_trmanual::chooseSupplier() {
    table::Table prove = table::Table::open(legacyTable("PROVE"), tables::prove());
    report::MemoryDataset provetmp({{"procod", report::ColumnType::Text, 4, 0},
                                    {"proraz", report::ColumnType::Text, 40, 0},
                                    {"procuit", report::ColumnType::Text, 11, 0}});
    for (const SupplierEntry& s : supplierList(prove, SupplierOrder::ByName))
        provetmp.addRow({Value::text(os::cp1252ToUtf8(table::trimRight(s.procod))),
                         Value::text(os::cp1252ToUtf8(table::trimRight(s.proraz))),
                         Value::text(os::cp1252ToUtf8(table::trimRight(s.procuit)))});
    frm_seleprove picker(publicVariables(), provetmp, this);
    // Only a choice takes a supplier.
    if (!picker.run())
        return;
    cod_->setText(QString::fromStdString(publicVariables().text("codp")));
    razon_->setText(QString::fromStdString(publicVariables().text("nomp")));
    publicVariables().setText("cld", publicVariables().text("codp"));
    // Point of sale and number belong to the previous supplier's voucher, so they are emptied for
    // the new one.
    pto_->clear();
    nro_->clear();
}

// The checks that need no table come first: product, serial, then the user's yes. Nothing is
// written before receiveUnit is called.
void frm_trmanual::ingresar() {
    const std::string codigo = stored(QString::fromStdString(publicVariables().text("vecpro")));
    if (table::trim(codigo).empty()) {
        interaction().tell(QStringLiteral("DEBE ELEGIR EL PRODUCTO"));
        return;
    }
    const std::string serie = stored(serie_->text());
    if (table::trim(serie).empty()) {
        interaction().tell(QStringLiteral("DEBE INGRESAR EL NUMERO DE SERIE"));
        return;
    }
    if (!interaction().askYesNo(QStringLiteral("¿Confirma el Ingreso?"), QStringLiteral("Trazable"),
                                Answer::No))
        return;
    // Turns what was typed in the date box into its date; date() is read from it a few lines
    // below.
    vence_->commit();
    UnitFields u;
    u.codigo = codigo;
    u.serie = std::string(table::trim(serie));
    u.lote = std::string(table::trim(stored(lote_->text())));
    u.gtin = std::string(table::trim(stored(gtin_->text())));
    u.fecVenc = vence_->date().yyyymmdd;
    u.supplier = stored(cod_->text());
    u.point = std::string(table::trim(stored(pto_->text())));
    // When numericValue gives no number the unit's voucher number is 0, while fromManualEntry
    // below still gets the text of the box.
    u.number = numericValue(stored(nro_->text()), 8).value_or(0);
    const std::string op = stored(QString::fromStdString(publicVariables().wvende()));
    shell::ErrorLog& reporter = shell::forms::sysErrLog();
    TraceTables t{shared_->stock, shared_->critico, shared_->prmalote};
    const UnitResult r =
        receiveUnit(t, reporter, u,
                    stock::TraceableUnit::fromManualEntry(
                        codigo, op, u.supplier, stored(pto_->text()), stored(nro_->text())),
                    lockPrompt());
    switch (r.outcome) {
        case UnitOutcome::Received:
            // Only a received unit empties the boxes. After the other outcomes they stay filled,
            // so the user can correct one value and try again.
            limpiar();
            return;
        case UnitOutcome::NoProduct:
            interaction().tell(kNoProduct);
            return;
        case UnitOutcome::Duplicate:
            interaction().tell(QStringLiteral("PRODUCTO YA INGRESADO... PONGA MAS CUIDADO"));
            return;
        case UnitOutcome::BlankSerial:
            interaction().tell(QStringLiteral("DEBE INGRESAR EL NUMERO DE SERIE"));
            return;
        case UnitOutcome::DoesNotFit:
        case UnitOutcome::PackNotMoved:
        case UnitOutcome::UnitRowFailed:
            interaction().tell(QStringLiteral("NO SE INGRESO LA UNIDAD\n\n") +
                                   QString::fromStdString(os::cp1252ToUtf8(r.detail)),
                               korvex::forms::kMensajesDelSistema, korvex::forms::Icon::Warning);
            return;
    }
}

// Leaves the supplier and voucher boxes alone, so several units of one voucher can be entered in a
// row. It also runs when the entry type changes.
void frm_trmanual::limpiar() {
    for (TextBox* b : {static_cast<TextBox*>(entry_), nombre_, presenta_, gtin_, serie_, lote_})
        b->clear();
    vence_->clearDate();
}

}  // namespace korvex::purchasing::forms
