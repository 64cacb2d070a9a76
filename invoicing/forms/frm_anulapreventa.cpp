/*
 * Walks the operator through cancelling a pending pre-sale. search fills rows_ and shows the first
 * row's amounts; next loads the lines of the current row, writes the work table and copies the
 * pre-sale into chosen_; process asks for confirmation, passes chosen_ to cancelPresale and closes
 * the form. select is an optional step that hides the list and keeps its highlighted row. The
 * buttons are enabled as the steps are reached, and each later step also tests the state it needs.
 */
#include "invoicing/forms/frm_anulapreventa.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounts/core/shift.h"
#include "engine/core/tables.h"
#include "invoicing/core/tables.h"
#include "invoicing/forms/frm_preventa.h"
#include "invoicing/forms/print_services.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "shell/core/folders.h"
#include "shell/forms/login_gate.h"
#include "stock/core/tables.h"

namespace korvex::invoicing::forms {

using korvex::forms::Answer;
using korvex::forms::interaction;

namespace {

const QString kTitle = korvex::forms::kMensajesDelSistemaMixedCase;

VoucherFolder legacy() {
    return {&os::paths(), std::string(shell::kLegacyDataFolder)};
}

QString money(const Decimal& d) {
    return QString::fromStdString(d.rescaled(2).toString());
}

// Stored bytes (Windows-1252) as the boxes show them.
QString text(const std::string& stored) {
    // Character fields in these tables are padded with blanks, so the tail is cut before the bytes
    // are converted for display.
    return QString::fromStdString(os::cp1252ToUtf8(table::trimRight(stored)));
}

table::LockWait prompt(const QString& what) {
    return korvex::forms::lockPrompt(korvex::forms::retryLine(what));
}

}  // namespace

QWidget* frm_anulapreventa::open(QWidget* mainWindow) {
    if (!shell::forms::passGate("frm_anulapreventa", mainWindow))
        return nullptr;
    // The main window serves only the gate. The form gets no parent and is not shown here, which
    // leaves both to the caller.
    return new frm_anulapreventa;
}

frm_anulapreventa::frm_anulapreventa(QWidget* parent) : QWidget(parent) {
    setObjectName("frm_anulapreventa");
    setWindowTitle(QStringLiteral("Anula Pre-Venta"));
    // The cash date is read once, so every search made from this form uses the date that was
    // current when it was built.
    cashDate_ = accounts::leoturnos(legacy().file("TURNOS")).turfec;
    // The point of the pending pre-sales, read from the data copy of conffis
    // as the pending-list form reads it, so that a typed number is sought
    // where the list finds it.
    int pprevta = 0;
    if (std::optional<engine::tables::PrinterSetup> row = engine::tables::readConffis(
            os::paths().mapFile(engine::tables::kDataConffisPath, ".dbf"),
            engine::tables::ConffisRow::FirstMarked))
        pprevta = row->pprevta;
    pendingPoint_ = presalePoint(pprevta);
    korvex::forms::degrades(this);

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);
    auto* page1 = new QWidget;
    auto* g = new QGridLayout(page1);
    // A local is enough for the type box: it is disabled and never read back, since the identity
    // comes from the row found.
    auto* type = new QLineEdit(QStringLiteral("0X"));
    type->setEnabled(false);
    point_ = new QLineEdit(QString::fromStdString(pendingPoint_));
    point_->setObjectName("point");
    point_->setEnabled(false);
    number_ = new QLineEdit(QStringLiteral("0"));
    number_->setObjectName("number");
    g->addWidget(new QLabel(QStringLiteral("Cpbt")), 0, 0);
    g->addWidget(type, 0, 1);
    g->addWidget(point_, 0, 2);
    g->addWidget(number_, 0, 3);
    const char* captions[] = {"Contado", "Cta.Cte.", "Mutual", "Tarjeta Credito", "Total"};
    for (int i = 0; i < 5; ++i) {
        amounts_[i] = new QLineEdit;
        amounts_[i]->setReadOnly(true);
        g->addWidget(new QLabel(QString::fromUtf8(captions[i])), 1 + i, 0);
        g->addWidget(amounts_[i], 1 + i, 1);
    }
    buscar_ = new QPushButton(QStringLiteral("Buscar"));
    siguiente_ = new QPushButton(QStringLiteral("Siguiente"));
    seleccionar_ = new QPushButton(QStringLiteral("Seleccionar"));
    g->addWidget(buscar_, 0, 4);
    g->addWidget(siguiente_, 1, 4);
    g->addWidget(seleccionar_, 2, 4);
    list_ = new QTableWidget(0, 7);
    list_->setHorizontalHeaderLabels(
        {"Fecha", "Hora", "Tip", "Punto", "Nro.Cpbt", "Razon Social", "Vend"});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->hide();
    g->addWidget(list_, 6, 0, 1, 5);
    pages_->addTab(page1, QStringLiteral("Datos del Comprobante"));

    auto* page2 = new QWidget;
    auto* v = new QVBoxLayout(page2);
    lines_ = new QTableWidget(0, 7);
    lines_->setHorizontalHeaderLabels(
        {"Item", "Cant", "Producto", "Presentacion", "Precio", "Dto", "Cobertura"});
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(lines_);
    pages_->addTab(page2, QStringLiteral("Detalle de la Preventa"));
    // The detail page stays closed until next() has filled it, so the operator cannot look at an
    // empty grid.
    pages_->setTabEnabled(1, false);

    procesar_ = new QPushButton(QStringLiteral("Procesar"));
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"));
    layout->addWidget(procesar_);
    layout->addWidget(cerrar_);
    siguiente_->setEnabled(false);
    seleccionar_->setEnabled(false);
    procesar_->setEnabled(false);

    // Wraps a member function as a click handler that runs inside the error boundary under a name
    // such as "frm_anulapreventa.Buscar". The lambda keeps the control pointer itself, so callers
    // must pass text that outlives the form, as the literals below do.
    auto guard = [this](const char* control, void (frm_anulapreventa::*fn)()) {
        return [this, control, fn] {
            korvex::forms::guarded(std::string("frm_anulapreventa.") + control,
                                   [&] { (this->*fn)(); });
        };
    };
    connect(buscar_, &QPushButton::clicked, this, guard("Buscar", &frm_anulapreventa::search));
    connect(seleccionar_, &QPushButton::clicked, this,
            guard("Seleccionar", &frm_anulapreventa::select));
    connect(siguiente_, &QPushButton::clicked, this, guard("Siguiente", &frm_anulapreventa::next));
    connect(procesar_, &QPushButton::clicked, this, guard("Procesar", &frm_anulapreventa::process));
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
    number_->setFocus();
}

int frm_anulapreventa::currentRow() const {
    // The list decides the row while it is visible, or after select() has hidden it. Otherwise the
    // first row is meant, as after a search by number with no list shown. A current row of -1 also
    // becomes 0, so callers must check that rows_ is not empty before using the result as an
    // index.
    const int r = list_->isVisible() || fixedRow_ ? list_->currentRow() : 0;
    return r < 0 ? 0 : r;
}

void frm_anulapreventa::search() {
    // toLongLong gives 0 for text that is not a number, so blank or mistyped input lists all
    // pending pre-sales just as "0" does.
    const std::int64_t n = number_->text().trimmed().toLongLong();
    table::Table d = table::Table::open(legacy().file("DIARIO"), tables::diario());
    table::Table m = table::Table::open(legacy().file("MOVIM"), tables::movim());
    // Zero becomes nullopt, which means no filter by number; 57 would ask for number 57 alone.
    // Both tables are opened afresh for each search, so rows added by other workstations can
    // appear.
    rows_ = searchPending(d, m, cashDate_, pendingPoint_, n != 0 ? std::optional(n) : std::nullopt);
    // A new search drops the row kept by an earlier select(), since its index belonged to the old
    // rows_.
    fixedRow_ = false;
    list_->setRowCount(0);
    if (n == 0) {
        if (rows_.empty())
            interaction().tell(QString::fromUtf8(kSinPreventas), kTitle);
        list_->setRowCount(static_cast<int>(rows_.size()));
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
            const SaleRow& r = rows_[static_cast<std::size_t>(i)];
            // Turns "20240315" into "15/03/2024". The date must hold the full yyyymmdd form,
            // because substr throws when its start lies past the end.
            const QString date = QString::fromStdString(
                r.date.substr(6, 2) + "/" + r.date.substr(4, 2) + "/" + r.date.substr(0, 4));
            const QString cells[] = {date,
                                     text(r.time),
                                     text(r.id.type),
                                     text(r.id.point),
                                     QString::number(r.id.number),
                                     text(r.name),
                                     text(r.seller)};
            for (int c = 0; c < 7; ++c)
                list_->setItem(i, c, new QTableWidgetItem(cells[c]));
        }
        // Making the first row current lets the operator go on without clicking the list.
        if (!rows_.empty())
            list_->setCurrentCell(0, 0);
        list_->show();
    }
    // The first row stands for the whole result: its total decides which branch follows, and its
    // amounts fill the boxes. An empty result counts as 0.00 and takes the not-found branch, as
    // does a first row totalling 0.00.
    bucketTotal_ = rows_.empty() ? Decimal(0, 2) : rows_.front().buckets();
    if (bucketTotal_ > Decimal(0, 2)) {
        const SaleRow& f = rows_.front();
        const Decimal values[] = {f.cash(), f.account(), f.insurer(), f.card(), f.buckets()};
        for (int i = 0; i < 5; ++i)
            amounts_[i]->setText(money(values[i]));
        siguiente_->setEnabled(true);
        seleccionar_->setEnabled(true);
    } else {
        interaction().tell(QString::fromUtf8(kComprobanteNoEncontrado), kTitle);
        number_->setText(QStringLiteral("0"));
    }
}

void frm_anulapreventa::select() {
    if (rows_.empty())
        return;
    // The flag must be set before the list is hidden. With the third row highlighted, currentRow()
    // then still gives 2; without the flag the hidden list would make it fall back to 0, and a
    // different number would be shown and later cancelled.
    fixedRow_ = true;
    list_->hide();
    number_->setText(QString::number(rows_[static_cast<std::size_t>(currentRow())].id.number));
    // Stays disabled until another search finds a row with an amount.
    seleccionar_->setEnabled(false);
}

void frm_anulapreventa::next() {
    // Repeats the condition under which search() enabled the button, and guarantees that the index
    // taken below exists.
    if (!(bucketTotal_ > Decimal(0, 2)) || rows_.empty())
        return;
    const SaleRow& row = rows_[static_cast<std::size_t>(currentRow())];
    table::Table m = table::Table::open(legacy().file("MOVIM"), tables::movim());
    table::Table s = table::Table::open(legacy().file("STOCK"), stock::tables::stock());
    std::vector<SaleLine> lines = saleLines(m, s, row.id, kNoEncontrado);
    // The work table is written before chosen_ and the page change, so an error while reading or
    // writing leaves the operator on the first page with the earlier choice unchanged.
    writeCancelWorkTable(os::paths().mapFile(kMimovimWork, ".dbf"), row.id, lines);
    // Date and identity are copied, so a later search that replaces rows_ cannot alter the choice.
    // The customer comes from the first line and is empty when the pre-sale has no lines.
    chosen_ = Presale{row.date, row.id, lines.empty() ? std::string() : lines.front().customer};
    lines_->setRowCount(static_cast<int>(lines.size()));
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const SaleLine& l = lines[static_cast<std::size_t>(i)];
        const QString cells[] = {QString::number(l.line),
                                 QString::number(l.quantity),
                                 text(l.name),
                                 text(l.presentation),
                                 money(l.price),
                                 money(l.insurerDiscount),
                                 money(l.coverage)};
        for (int c = 0; c < 7; ++c)
            lines_->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    pages_->setTabEnabled(1, true);
    pages_->setCurrentIndex(1);
    // Enabled last, once chosen_ is set and the lines are on screen for the operator to check.
    procesar_->setEnabled(true);
}

void frm_anulapreventa::process() {
    if (!chosen_)
        return;
    const bool yes = interaction().askYesNo(QString::fromUtf8(kConfirmaCambioEstado),
                                            korvex::forms::kMensajesDelSistema, Answer::Yes);
    if (yes) {
        CancelContext ctx;
        ctx.folder = legacy();
        // AUDI is located before cancelPresale is called, so a missing table raises its error
        // while the pre-sale is still untouched.
        ctx.audi = shell::requireTable("AUDI", shell::forms::loginFolders(), os::paths());
        // The two waits carry different texts, so the operator can tell a wait on AUDI.DBF from
        // one on another record.
        ctx.wait = prompt(QStringLiteral("REGISTRO EN USO POR OTRO USUARIO"));
        ctx.audiWait = prompt(QStringLiteral("INTENTANDO GRABAR...AUDI.DBF"));
        ctx.reporter = &errorLog();
        CancelResult r = cancelPresale(ctx, *chosen_);
        // The message is tested apart from the status, so a cancellation that is done but has
        // something to report shows the warning first and the closing notice after it.
        if (!r.message.empty())
            interaction().tell(QString::fromStdString(r.message), korvex::forms::kMensajeDelSistema,
                               korvex::forms::Icon::Warning);
        if (r.status == CancelStatus::Done)
            interaction().tell(QString::fromUtf8(kProcesoConcluido), kTitle);
    }
    // Reached after a yes, a no or a refused cancellation alike. An exception skips it, and the
    // form then stays open.
    close();
}

}  // namespace korvex::invoicing::forms
