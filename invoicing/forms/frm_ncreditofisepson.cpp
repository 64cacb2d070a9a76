#include "invoicing/forms/frm_ncreditofisepson.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounts/core/shift.h"
#include "engine/core/tables.h"
#include "fiscal/command_text.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/returns_rows.h"
#include "invoicing/core/tables.h"
#include "invoicing/forms/print_services.h"
#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/report/value.h"
#include "shell/core/folders.h"
#include "stock/core/product_finder.h"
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
    // Trailing padding of the stored field is dropped before the conversion, so boxes and cells
    // hold only the text itself.
    return QString::fromStdString(os::cp1252ToUtf8(table::trimRight(stored)));
}
std::filesystem::path workFile() {
    return os::paths().mapFile(kMimovcreWork, ".dbf");
}
table::LockWait prompt(const QString& what) {
    return korvex::forms::lockPrompt(korvex::forms::retryLine(what),
                                     korvex::forms::kMensajesDelSistema);
}
// The date counts as well as the identification, so two rows with the same id on different days
// are different tickets.
bool sameTicket(const SaleRow& a, const SaleRow& b) {
    return a.id == b.id && a.date == b.date;
}

}  // namespace

frm_ncreditofisepson::frm_ncreditofisepson(QWidget* parent) : QWidget(parent) {
    setObjectName("frm_ncreditofisepson");
    setWindowTitle(QString::fromUtf8(kCreditCaption));
    std::optional<engine::tables::PrinterSetup> conf =
        engine::tables::readConffis(os::paths().mapFile(engine::tables::kDataConffisPath, ".dbf"),
                                    engine::tables::ConffisRow::First);
    // Without a conffis row the form still opens, with an empty port and point of sale 0.
    port_ = conf ? fiscal::trimmed(conf->puerto) : std::string();
    const int puntov = conf ? conf->puntov : 0;
    const accounts::Shift s = accounts::leoturnos(legacy().file("TURNOS"));
    // Kept from the opening of the form: its date drives the search without a number, and the
    // whole shift goes into the credit note.
    shift_ = {s.turnro, s.turfec, s.turope};
    korvex::forms::degrades(this);

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);
    auto* page1 = new QWidget;
    auto* g = new QGridLayout(page1);
    auto* type = new QLineEdit(QStringLiteral("04"));
    type->setEnabled(false);
    letter_ = new QLineEdit(QStringLiteral("B"));
    letter_->setMaxLength(1);
    point_ = new QLineEdit(QStringLiteral("000") + QString::number(puntov));
    point_->setMaxLength(4);
    number_ = new QLineEdit(QStringLiteral("0"));
    g->addWidget(new QLabel(QStringLiteral("Cpbt")), 0, 0);
    g->addWidget(type, 0, 1);
    g->addWidget(letter_, 0, 2);
    g->addWidget(point_, 0, 3);
    g->addWidget(number_, 0, 4);
    // Shown only: the credit note is dated by the clock when it is written.
    date_ = new korvex::forms::DateBox;
    const os::DateTime today = os::clock().now();
    if (std::optional<report::Date> d = report::makeDate(today.year, today.month, today.day))
        date_->setDate(*d);
    date_->setReadOnly(true);
    g->addWidget(new QLabel(QStringLiteral("Fecha")), 0, 6);
    g->addWidget(date_, 0, 7);
    const char* captions[] = {"Contado", "Cta.Cte.", "Mutual", "Tarjeta Credito", "Total"};
    // The captions stand in the same order as the values in `showAmounts`; the last one is the sum
    // of the buckets.
    for (int i = 0; i < 5; ++i) {
        amounts_[i] = new QLineEdit;
        amounts_[i]->setReadOnly(true);
        g->addWidget(new QLabel(QString::fromUtf8(captions[i])), 1 + i, 0);
        g->addWidget(amounts_[i], 1 + i, 1);
    }
    buscar_ = new QPushButton(QStringLiteral("Buscar"));
    siguiente_ = new QPushButton(QStringLiteral("Siguiente"));
    g->addWidget(buscar_, 0, 5);
    g->addWidget(siguiente_, 1, 5);
    list_ = new QTableWidget(0, 7);
    list_->setHorizontalHeaderLabels(
        {"Fecha", "Hora", "Tip", "Punto", "Nro.Cpbt", "Razon Social", "Vend"});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->hide();
    g->addWidget(list_, 6, 0, 1, 6);
    pages_->addTab(page1, QStringLiteral("Datos del Comprobante"));

    auto* page2 = new QWidget;
    auto* v = new QVBoxLayout(page2);
    // The column positions matter to `showLines` and `cellEdited`: 0 is the mark, 2 the quantity
    // and 3 the product.
    lines_ = new QTableWidget(0, 8);
    lines_->setHorizontalHeaderLabels(
        {"Item", "Item", "Cant", "Producto", "Presenta", "Precio", "Dto", "Cobertura"});
    v->addWidget(lines_);
    total_ = new QLineEdit;
    total_->setReadOnly(true);
    v->addWidget(total_);
    todo_ = new QPushButton(QStringLiteral("Todo"));
    v->addWidget(todo_);
    auto* recordButtons = new QHBoxLayout;
    nuevo_ = new QPushButton(QStringLiteral("Nuevo"));
    grabar_ = new QPushButton(QStringLiteral("Grabar"));
    // Drawn as the form has them; they change nothing, so they take no click.
    modificar_ = new QPushButton(QStringLiteral("Modificar"));
    borrar_ = new QPushButton(QStringLiteral("Borrar"));
    modificar_->setEnabled(false);
    borrar_->setEnabled(false);
    for (QPushButton* b : {nuevo_, grabar_, modificar_, borrar_})
        recordButtons->addWidget(b);
    v->addLayout(recordButtons);
    pages_->addTab(page2, QStringLiteral("Detalle  de Venta"));
    // Closed until `next` has fixed a ticket, so no line can be marked or typed without one.
    pages_->setTabEnabled(1, false);

    generar_ = new QPushButton(QStringLiteral("Generar"));
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"));
    layout->addWidget(generar_);
    layout->addWidget(cerrar_);
    printing_ = new QLabel(this);
    printing_->setObjectName("impresion");
    layout->addWidget(printing_);
    siguiente_->setEnabled(false);
    generar_->setEnabled(false);

    // Makes a click handler that runs one member function inside the error boundary under the
    // control's name. The handler copies what it needs, since `guard` itself is gone when the
    // constructor returns; the inner lambda may take references because it runs at once.
    auto guard = [this](const char* control, void (frm_ncreditofisepson::*fn)()) {
        return [this, control, fn] {
            korvex::forms::guarded(std::string("frm_ncreditofisepson.") + control,
                                   [&] { (this->*fn)(); });
        };
    };
    connect(buscar_, &QPushButton::clicked, this, guard("Buscar", &frm_ncreditofisepson::search));
    connect(siguiente_, &QPushButton::clicked, this,
            guard("Siguiente", &frm_ncreditofisepson::next));
    connect(todo_, &QPushButton::clicked, this, guard("Todo", &frm_ncreditofisepson::all));
    connect(nuevo_, &QPushButton::clicked, this, guard("Nuevo", &frm_ncreditofisepson::newLine));
    connect(grabar_, &QPushButton::clicked, this, guard("Grabar", &frm_ncreditofisepson::save));
    connect(generar_, &QPushButton::clicked, this,
            guard("Generar", &frm_ncreditofisepson::generate));
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
    // The table emits this for cells the program fills too. `filling_` lets only the user's own
    // edits through.
    connect(lines_, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!filling_)
            korvex::forms::guarded("frm_ncreditofisepson.Grid", [&] { cellEdited(r, c); });
    });
    letter_->setFocus();
}

int frm_ncreditofisepson::currentRow() const {
    const int r = list_->isVisible() ? list_->currentRow() : 0;
    return r < 0 ? 0 : r;
}

void frm_ncreditofisepson::showAmounts(const SaleRow& f) {
    const Decimal values[] = {f.cash(), f.account(), f.insurer(), f.card(), f.buckets()};
    for (int i = 0; i < 5; ++i)
        amounts_[i]->setText(money(values[i]));
}

void frm_ncreditofisepson::search() {
    // A new search forgets the ticket of the last one: nothing found now
    // can be credited with an earlier ticket's lines.
    rows_.clear();
    work_.clear();
    found_ = false;
    shown_.reset();
    todo_ticket_.reset();
    generar_->setEnabled(false);
    siguiente_->setEnabled(false);
    pages_->setTabEnabled(1, false);
    // The work file is emptied together with `work_`, as it is the file that `generate` reads.
    writeCreditLines(workFile(), {});

    // Text that is not a number gives 0, the same as the initial value, and so leads to the search
    // by the shift's date.
    const std::int64_t n = number_->text().trimmed().toLongLong();
    const std::string letter = letter_->text().toUpper().toStdString();
    // An empty letter box is passed as a blank, which avoids taking the first character of an
    // empty string.
    const std::string point =
        creditSearchPoint(letter.empty() ? ' ' : letter[0], point_->text().toUpper().toStdString());
    table::Table d = table::Table::open(legacy().file("DIARIO"), tables::diario());
    table::Table m = table::Table::open(legacy().file("MOVIM"), tables::movim());
    // Shows the found rows and puts the cursor on the first. The header rows of the second search
    // are listed with the seller cell empty.
    auto list = [&](bool withSeller) {
        list_->setRowCount(static_cast<int>(rows_.size()));
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
            const SaleRow& r = rows_[static_cast<std::size_t>(i)];
            // Takes the stored date as year, month and day without separators: "20240315" shows as
            // "15/03/2024".
            const QString date = QString::fromStdString(
                r.date.substr(6, 2) + "/" + r.date.substr(4, 2) + "/" + r.date.substr(0, 4));
            const QString cells[] = {date,
                                     text(r.time),
                                     text(r.id.type),
                                     text(r.id.point),
                                     QString::number(r.id.number),
                                     text(r.name),
                                     withSeller ? text(r.seller) : QString()};
            for (int c = 0; c < 7; ++c)
                list_->setItem(i, c, new QTableWidgetItem(cells[c]));
        }
        if (!rows_.empty())
            list_->setCurrentCell(0, 0);
        list_->show();
    };
    // A number looks for that ticket and does not open the list when it is found; 0 lists all the
    // tickets returned for the shift's date so that one can be picked.
    if (n != 0) {
        rows_ = ticketsByNumber(d, m, point, n);
    } else {
        rows_ = ticketsOfCashDate(d, m, shift_.turfec);
        if (rows_.empty())
            interaction().tell(QString::fromUtf8(kSinPreventas), kTitle);
        else
            list(true);
    }
    // Only the first row is tested: its buckets must add up to more than zero for the search to
    // count as a success. Success here means the lines can be taken from the sale.
    if (!rows_.empty() && rows_.front().buckets() > Decimal(0, 2)) {
        showAmounts(rows_.front());
        found_ = true;
        fromTicket_ = true;
        siguiente_->setEnabled(true);
        return;
    }
    interaction().tell(QString::fromUtf8(kComprobanteNoEncontrado), kTitle);
    // Second attempt, on the headers in DIARIO alone. A ticket accepted here sets `fromTicket_` to
    // false, so its lines start empty and are typed by hand.
    rows_ = ticketHeaders(d, point, n);
    if (rows_.empty())
        interaction().tell(QString::fromUtf8(kSinPreventas), kTitle);
    list(false);
    if (!rows_.empty() && rows_.front().buckets() > Decimal(0, 2)) {
        showAmounts(rows_.front());
        found_ = true;
        fromTicket_ = false;
        siguiente_->setEnabled(true);
    }
}

void frm_ncreditofisepson::showLines() {
    // Held for the whole refill, as each `setItem` would otherwise come back into `cellEdited` as
    // if the user had typed it.
    filling_ = true;
    lines_->setRowCount(static_cast<int>(work_.size()));
    for (int i = 0; i < static_cast<int>(work_.size()); ++i) {
        const SaleLine& l = work_[static_cast<std::size_t>(i)];
        const QString cells[] = {l.marked ? QStringLiteral("X") : QString(),
                                 QString::number(l.line),
                                 QString::number(l.quantity),
                                 text(l.name),
                                 text(l.presentation),
                                 money(l.price),
                                 money(l.insurerDiscount),
                                 money(l.coverage)};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The mark can always be edited. The quantity only on typed lines, and the product
            // only while that quantity is 0: a typed line with quantity 2 has its product cell
            // locked until the quantity goes back to 0.
            const bool used = c == 0 || (!fromTicket_ && (c == 2 || (c == 3 && l.quantity == 0)));
            if (!used)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            lines_->setItem(i, c, item);
        }
    }
    filling_ = false;
}

void frm_ncreditofisepson::setEditable(bool editable) {
    // The triggers stop editing in the grid, and the flag makes `cellEdited` ignore any change
    // that arrives while editing is off.
    editable_ = editable;
    lines_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                           QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
}

// "Grabar" ends editing and writes the lines to the work file only; no credit note is issued here.
// "Nuevo" opens editing again.
void frm_ncreditofisepson::save() {
    if (!shown_)
        return;
    setEditable(false);
    writeCreditLines(workFile(), work_);
}

void frm_ncreditofisepson::next() {
    if (!found_ || rows_.empty())
        return;
    shown_ = rows_[static_cast<std::size_t>(currentRow())];
    todo_ticket_.reset();
    generar_->setEnabled(false);
    work_.clear();
    // Quantities and products come from the sale's own lines, with STOCK open beside MOVIM for the
    // lookup. Otherwise `work_` stays empty and "Nuevo" adds the lines.
    if (fromTicket_) {
        table::Table m = table::Table::open(legacy().file("MOVIM"), tables::movim());
        table::Table s = table::Table::open(legacy().file("STOCK"), stock::tables::stock());
        work_ = saleLines(m, s, shown_->id, kProductoNoEncontrado);
    }
    // Written even when empty, so the file does not keep lines of a ticket looked at before.
    writeCreditLines(workFile(), work_);
    setEditable(true);
    showLines();
    pages_->setTabEnabled(1, true);
    pages_->setCurrentIndex(1);
}

void frm_ncreditofisepson::newLine() {
    if (!shown_)
        return;
    setEditable(true);
    if (fromTicket_)
        return;  // the ticket's own lines are the ones it can be credited with
    SaleLine l;
    l.line = 1;
    l.insurerDiscount = Decimal(0, 2);
    work_.push_back(l);
    showLines();
    // The cursor goes to the product, not the quantity: the product can only be picked while the
    // quantity is 0, so it has to come first.
    lines_->setCurrentCell(static_cast<int>(work_.size()) - 1, 3);
}

void frm_ncreditofisepson::cellEdited(int row, int column) {
    // The row is checked against `work_` because it is used directly as an index into it below.
    if (row < 0 || row >= static_cast<int>(work_.size()) || !editable_)
        return;
    SaleLine& l = work_[static_cast<std::size_t>(row)];
    const QString value = lines_->item(row, column) ? lines_->item(row, column)->text() : QString();
    if (column == 0) {
        l.marked = value == QStringLiteral("X");  // exact, as the mark is compared
    } else if (column == 2 && !fromTicket_) {
        // Text that is not a number becomes 0, which opens the product cell again.
        l.quantity = value.trimmed().toLongLong();
        showLines();  // the product cell takes no prefix once there is a quantity
    } else if (column == 3 && !fromTicket_ && l.quantity == 0) {
        // A name prefix: the product is picked from those whose name begins with it.
        table::Table s = table::Table::open(legacy().file("STOCK"), stock::tables::stock());
        std::vector<std::uint32_t> found =
            stock::findByNamePrefix(s, os::utf8ToCp1252(value.toUpper().toStdString()));
        QStringList entries;
        // `entries` is filled in the order of `found`, so the position picked in the list is also
        // the index of its record number.
        for (std::uint32_t n : found) {
            s.goTo(n);
            entries << text(s.getString("NOMBRE")) + " " + text(s.getString("PRESENTA")) + " " +
                           text(s.getString("LABORATOR")) + " " + money(s.getDecimal("PRECIO")) +
                           " " + text(s.getString("CODIGO"));
        }
        std::optional<int> chosen;
        if (!entries.isEmpty())
            chosen = interaction().pickList(QStringLiteral("Productos"), entries);
        if (chosen) {
            // `typedLine` replaces the whole line, so the quantity is taken out first and handed
            // over. It is 0 here, as this branch requires.
            const std::int64_t q = l.quantity;
            l = typedLine(s, found[static_cast<std::size_t>(*chosen)], q);
        } else {
            // With no match or no choice the line loses its product and price, so the prefix just
            // typed is not left standing as a product name.
            l.name.clear();
            l.presentation.clear();
            l.product.clear();
            l.price = Decimal(0, 2);
        }
        showLines();
    }
    // Every accepted edit, marks included, is written at once; this is how it reaches `generate`,
    // which does not look at `work_`.
    writeCreditLines(workFile(), work_);
}

void frm_ncreditofisepson::all() {
    if (!shown_ || rows_.empty())
        return;
    // Marks all the lines, whatever was marked by hand before, and the total is then worked out
    // from the lines so marked.
    for (SaleLine& l : work_)
        l.marked = true;
    showLines();
    writeCreditLines(workFile(), work_);
    const Decimal total = creditTotal(work_);
    total_->setText(money(total));
    const SaleRow& row = rows_[static_cast<std::size_t>(currentRow())];
    number_->setText(QString::number(row.id.number));
    // Only the ticket whose lines are on show can be credited with them.
    if (total > Decimal(0, 2) && sameTicket(row, *shown_)) {
        showAmounts(row);
        todo_ticket_ = row;
        generar_->setEnabled(true);
    } else {
        // A total of zero or less, or a different ticket, withdraws any earlier permission to
        // issue and sets the number back to 0.
        todo_ticket_.reset();
        generar_->setEnabled(false);
        interaction().tell(QString::fromUtf8(kComprobanteNoEncontrado), kTitle);
        number_->setText(QStringLiteral("0"));
    }
}

void frm_ncreditofisepson::generate() {
    if (!todo_ticket_ || !shown_ || !sameTicket(*todo_ticket_, *shown_))
        return;
    {
        // Told before the question, with the form still open so that the
        // line's mark can be cleared; the rule refuses it again if it comes
        // to that.
        table::Table s = table::Table::open(legacy().file("STOCK"), stock::tables::stock());
        // The check reads the lines from the work file, the same source as the credit note itself.
        // The braces close STOCK again before the question is put.
        if (std::vector<std::string> gone =
                markedProductsNotInStock(s, readCreditLines(workFile()));
            !gone.empty()) {
            std::string told = missingProductsRefusal(gone);
            detail::logTo(errorLog(), "frm_ncreditofisepson.Generar",
                          printing::kPrinterFailureNumber, describe(todo_ticket_->id) + ": " + told,
                          told);
            // The refusal is in Windows-1252, as logged, and is converted only for the message
            // box.
            interaction().tell(QString::fromStdString(os::cp1252ToUtf8(told)),
                               korvex::forms::kMensajeDelSistema, korvex::forms::Icon::Warning);
            return;
        }
    }
    const bool yes = interaction().askYesNo(QString::fromUtf8(kConfirmaNotaCredito),
                                            korvex::forms::kMensajesDelSistema, Answer::Yes);
    // The printing check is made only after a yes. A no, or printing that may not start now,
    // issues nothing and goes straight to closing the form.
    if (yes && PrintingScope::mayStart()) {
        // `ctx` holds a pointer to this operator, so it has to be declared outside the printing
        // scope and outlive the call.
        InteractionOperator op;
        CreditContext ctx;
        ctx.folder = legacy();
        ctx.wait = prompt(QStringLiteral("REGISTRO EN USO POR OTRO USUARIO"));
        ctx.customerWait = [](const std::string& m) { return prompt(QString::fromStdString(m)); };
        ctx.reporter = &errorLog();
        ctx.loader = printerLoader();
        ctx.op = &op;
        ctx.port = port_;
        // `fromTicket_` goes along so that the rule knows whether the lines came from the sale or
        // were typed.
        CreditNoteInput in{*todo_ticket_, readCreditLines(workFile()), fromTicket_, shift_};
        CreditResult r;
        {
            // The inner braces end the printing state before the closing message is shown, while
            // `r` outlives them.
            PrintingScope busy(this, printing_, QStringLiteral("IMPRIMIENDO NOTA DE CREDITO..."));
            r = issueCreditNote(ctx, in);
        }
        // Only a credit note that was written is announced as done; for other results this form
        // adds no message of its own.
        if (r.status == CreditStatus::Written)
            interaction().tell(QString::fromUtf8(kProcesoConcluido), kTitle);
    }
    // Reached after a yes and after a no alike, so another credit note needs the form opened anew.
    // Only the early returns above leave it open.
    close();
}

}  // namespace korvex::invoicing::forms
