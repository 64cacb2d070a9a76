/*
 * Lists the pending pre-sales on one page and shows the selected one on another, from which it can
 * be invoiced or closed. `rows_` holds what the list shows, and `shown_` holds the single pre-sale
 * that the page's actions work on. "Visualiza" fills `shown_` and enables the second page;
 * "Facturar" and "Estado" take a copy and empty it before they act, so one showing serves one
 * action. Every action ends on a newly read list through `backToList`. The configuration and the
 * cash date are read once, in the constructor.
 */
#include "invoicing/forms/frm_preventa.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "accounts/core/shift.h"
#include "engine/core/tables.h"
#include "fiscal/command_text.h"
#include "invoicing/core/printing/settle.h"
#include "invoicing/core/printing/site_locality.h"
#include "invoicing/core/tables.h"
#include "invoicing/forms/print_services.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/report/table_dataset.h"
#include "platform/table/result.h"
#include "platform/table/table.h"
#include "shell/forms/login_gate.h"

namespace korvex::invoicing::forms {

using korvex::forms::guarded;
using korvex::forms::interaction;
using printing::Notice;
using printing::PendingRow;
using printing::ShownPresale;

namespace {

// Stored bytes (Windows-1252) as the boxes show them.
QString shownText(std::string_view stored) {
    // Trimming is done on the stored bytes, before the conversion to UTF-8, so the padding of
    // fixed-width fields does not reach the box.
    return QString::fromStdString(os::cp1252ToUtf8(fiscal::trimmed(stored)));
}

// "20240315" becomes "15/03/2024". A text that is not eight characters long, such as an empty
// date, gives an empty box; the digits themselves are not checked.
QString shownDate(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8)
        return {};
    return QString::fromStdString(yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(4, 2) + "/" +
                                  yyyymmdd.substr(0, 4));
}

// Two decimals are shown whatever the scale of the stored value, so 5 appears as "5.00".
QString shownAmount(const table::Decimal& d) {
    return QString::fromStdString(d.rescaled(2).toString());
}

void tellNotice(const Notice& n) {
    printing::Notice copy = n;
    InteractionOperator().tell(copy);
}

// The object name is how the box can be found from outside by name; the operator can select and
// copy the text but not change it.
QLineEdit* readOnlyBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

// The questions of settling a recorded pre-sale, through the program's
// interaction; a "No" is audited in AUDI with the pre-sale's number.
class FormSettleQuestions : public printing::SettleQuestions {
  public:
    // Three answers are needed, because "don't know" must not count as "not printed". Whatever is
    // neither Yes nor No, such as Cancel, becomes `Leave`.
    Printed askPrinted(const std::string& question) override {
        using korvex::forms::Answer;
        const Answer a = interaction().message(
            {printing::kMensajeDelSistema, QString::fromStdString(question),
             korvex::forms::Icon::Question, korvex::forms::Buttons::YesNoCancel, Answer::Yes});
        if (a == Answer::Yes)
            return Printed::Yes;
        return a == Answer::No ? Printed::No : Printed::Leave;
    }
    // A cancelled prompt gives no value, while an accepted blank one gives an empty string; the
    // caller can tell the two apart. Outer spaces are dropped.
    std::optional<std::string> askNumber(const std::string& prompt) override {
        std::optional<QString> typed = interaction().inputText(
            printing::kMensajeDelSistema, QString::fromStdString(prompt), QString());
        if (!typed)
            return std::nullopt;
        return typed->trimmed().toStdString();
    }
    // The default button is No, so an Enter pressed out of habit does not confirm.
    bool confirm(const std::string& question) override {
        return interaction().askYesNo(QString::fromStdString(question),
                                      printing::kMensajeDelSistema, korvex::forms::Answer::No);
    }
    void auditNotPrinted(const Presale& presale) override {
        shell::forms::audito(printing::kSettleAuditCode, printing::kSettleAuditProc, " ",
                             presale.id.number);
    }
};

const QString kLockRetry =
    QStringLiteral("INTENTANDO GRABAR.....COMPROBANTE..<ENTER>=ReIntenta <ESC>=Sale ");

}  // namespace

// The columns of `listRows_` are fixed here by position. `rebuildList` adds its values in this
// same order, so a column added or moved here must be added or moved there too.
frm_preventa::frm_preventa(QWidget* parent)
    : QWidget(parent),
      listRows_({{"FECHAD", report::ColumnType::Date, 8, 0},
                 {"HORAD", report::ColumnType::Text, 8, 0},
                 {"TIPO", report::ColumnType::Text, 2, 0},
                 {"PUNTO", report::ColumnType::Text, 4, 0},
                 {"NUMERO", report::ColumnType::Number, 8, 0},
                 {"RAZONS", report::ColumnType::Text, 20, 0},
                 {"VENDEDOR", report::ColumnType::Text, 2, 0},
                 {"RESOLVER", report::ColumnType::Text, 18, 0}}) {
    setObjectName("frm_preventa");
    setWindowTitle(QStringLiteral("Visualizo Pre-Venta"));
    // No window control box: the form ends with "Salir" only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    const os::PathMapper& m = os::paths();
    const accounts::Shift shift = accounts::leoturnos(folder().file("TURNOS"));
    // The cash date is kept for the life of the form and limits each later reading of the list. A
    // shift that changes while the form is open is not picked up by "Actualizar".
    cashDate_ = shift.turfec;
    // Without a marked configuration row the members keep their initial values: an empty port and
    // site code, and 0 for both points.
    if (std::optional<engine::tables::PrinterSetup> row =
            engine::tables::readConffis(m.mapFile(engine::tables::kDataConffisPath, ".dbf"),
                                        engine::tables::ConffisRow::FirstMarked)) {
        port_ = row->puerto;
        sigla_ = row->sigla;
        puntov_ = row->puntov;
        pprevta_ = row->pprevta;
    }
    {
        // The first record alone decides the source of the list: exactly "S" means the vouchers,
        // and an empty table or another value means the pending list. The block closes this table
        // as soon as the mode is known.
        table::Table sw = table::Table::open(m.mapFile(kPreventaSwitch, ".dbf"));
        mode_ = sw.first() && sw.getString("SINO") == "S" ? ListMode::FromVouchers
                                                          : ListMode::FromPendingList;
    }

    korvex::forms::degrades(this);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    fechaCaja_ = readOnlyBox(this, "fechaCaja");
    nroCaja_ = readOnlyBox(this, "nroCaja");
    fechaCaja_->setText(shownDate(cashDate_));
    nroCaja_->setText(shownText(shift.turnro));
    head->addWidget(new QLabel(QStringLiteral("Fecha de Caja"), this));
    head->addWidget(fechaCaja_);
    head->addWidget(new QLabel(QStringLiteral("Nro.Caja"), this));
    head->addWidget(nroCaja_);
    layout->addLayout(head);

    // The order of the tabs matters: `backToList` selects index 0 and `onVisualiza` index 1.
    pages_ = new QTabWidget(this);
    pages_->addTab(buildListPage(), QStringLiteral("Visualizo Pre-Ventas"));
    showPage_ = buildShowPage();
    pages_->addTab(showPage_, QStringLiteral("Visualizo Ticket a Generar"));
    layout->addWidget(pages_);

    printing_ = new QLabel(this);
    printing_->setObjectName("impresion");
    layout->addWidget(printing_);

    salir_ = new QPushButton(QStringLiteral("Salir"), this);
    salir_->setObjectName("Salir");
    layout->addWidget(salir_);
    // `leaving_` must be set before `close()`, since `closeEvent` refuses a close that comes
    // without it.
    connect(salir_, &QPushButton::clicked, this, [this] {
        leaving_ = true;
        close();
    });

    // This has to come last, because it uses the pages, the list and "Facturar", which the build
    // methods create. It also gives the form its first list.
    backToList();
}

// Defined here and not in the header, where `ResultDataset` is only declared: destroying
// `lineRows_` needs the complete type.
frm_preventa::~frm_preventa() = default;

QWidget* frm_preventa::buildListPage() {
    auto* page = new QWidget(pages_);
    auto* v = new QVBoxLayout(page);
    list_ = new korvex::forms::DataGrid(page);
    list_->setObjectName("listaPreventas");
    // The grid keeps using `listRows_` through this pointer, so later refills change the member in
    // place and then reload the model.
    list_->setDataset(&listRows_, {{"FECHAD", QStringLiteral("Fecha"), true},
                                   {"HORAD", QStringLiteral("Hora"), true},
                                   {"TIPO", QStringLiteral("Tip"), true},
                                   {"PUNTO", QStringLiteral("Punto"), true},
                                   {"NUMERO", QStringLiteral("Nro.Cpbt"), true},
                                   {"RAZONS", QStringLiteral("Razon Social"), true},
                                   {"VENDEDOR", QStringLiteral("Vend"), true},
                                   {"RESOLVER", QStringLiteral("A Resolver"), true}});
    v->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    actualizar_ = new QPushButton(QStringLiteral("Actualizar"), page);
    actualizar_->setObjectName("Actualizar");
    visualiza_ = new QPushButton(QStringLiteral("Visualiza"), page);
    visualiza_->setObjectName("Visualiza");
    buttons->addWidget(actualizar_);
    buttons->addWidget(visualiza_);
    v->addLayout(buttons);
    // Errors thrown while reading tables are handled in the boundary and do not travel out of the
    // Qt slot. The same wrapping is used for the other actions of the form.
    connect(actualizar_, &QPushButton::clicked, this,
            [this] { guarded("frm_preventa.Actualizar", [this] { rebuildList(); }); });
    connect(visualiza_, &QPushButton::clicked, this,
            [this] { guarded("frm_preventa.Visualiza", [this] { onVisualiza(); }); });
    return page;
}

QWidget* frm_preventa::buildShowPage() {
    auto* page = new QWidget(pages_);
    auto* v = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    fecha_ = readOnlyBox(page, "fecha");
    hora_ = readOnlyBox(page, "hora");
    comprob_ = readOnlyBox(page, "comprob");
    vend_ = readOnlyBox(page, "vend");
    cliente_ = readOnlyBox(page, "cliente");
    clienteNombre_ = readOnlyBox(page, "clienteNombre");
    cuenta_ = readOnlyBox(page, "cuenta");
    obraSocial_ = readOnlyBox(page, "obraSocial");
    obraNombre_ = readOnlyBox(page, "obraNombre");
    porDto_ = readOnlyBox(page, "porDto");
    tarjeta_ = readOnlyBox(page, "tarjeta");
    tarjetaNombre_ = readOnlyBox(page, "tarjetaNombre");
    total_ = readOnlyBox(page, "totalAbonar");
    // One entry is one line of the grid: a label in column 0 and its boxes from column 1 on.
    struct Row {
        const char* label;
        std::vector<QLineEdit*> boxes;
    };
    const Row rows[] = {
        {"Fecha", {fecha_}},
        {"Hora", {hora_}},
        {"Nro Comprob.", {comprob_}},
        {"Vend.", {vend_}},
        {"Cliente", {cliente_, clienteNombre_, cuenta_}},
        {"Obra Social", {obraSocial_, obraNombre_}},
        {"Por.Dto", {porDto_}},
        {"Tarjetas", {tarjeta_, tarjetaNombre_}},
        {"Total Abonar", {total_}},
    };
    // The row number is the position in `rows`. "Cliente" is the fifth entry, so its label stands
    // at row 4, column 0, and its three boxes at columns 1, 2 and 3.
    int r = 0;
    for (const Row& row : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(row.label), page), r, 0);
        int c = 1;
        for (QLineEdit* box : row.boxes)
            g->addWidget(box, r, c++);
        ++r;
    }
    v->addLayout(g);
    // The lines grid starts without data and columns; `onVisualiza` gives it both.
    lines_ = new korvex::forms::DataGrid(page);
    lines_->setObjectName("lineas");
    v->addWidget(lines_);
    auto* buttons = new QHBoxLayout;
    facturar_ = new QPushButton(QStringLiteral("Facturar"), page);
    facturar_->setObjectName("Facturar");
    facturar_->setToolTip(QStringLiteral("Facturar Una Pre-venta"));
    volver_ = new QPushButton(QStringLiteral("Volver"), page);
    volver_->setObjectName("Volver");
    volver_->setToolTip(QStringLiteral("Volver a Seleccionar una Pre-venta"));
    estado_ = new QPushButton(QStringLiteral("Estado"), page);
    estado_->setObjectName("Estado");
    estado_->setToolTip(QStringLiteral(" Cambio de Estado"));
    buttons->addWidget(facturar_);
    buttons->addWidget(volver_);
    buttons->addWidget(estado_);
    v->addLayout(buttons);
    // The return to the list runs in a boundary of its own, so that a failed
    // action still leaves the form on a fresh list with the page disabled.
    // The printer's answers are awaited off the event-loop thread: the form
    // says what it prints and starts nothing else meanwhile.
    connect(facturar_, &QPushButton::clicked, this, [this] {
        // A click that arrives while something is being printed is dropped here, before the list
        // or the shown pre-sale is touched.
        if (!PrintingScope::mayStart())
            return;
        {
            QString what;
            // The text is composed before `onFacturar` runs, because that method empties `shown_`
            // first.
            if (shown_)
                what = QStringLiteral("IMPRIMIENDO PREVENTA ") +
                       shownText(shown_->presale.id.point) + "-" +
                       QString::number(static_cast<qlonglong>(shown_->presale.id.number)) + "...";
            // The scope covers the printing alone. It ends with the inner block, so the form is
            // released before the list is rebuilt.
            PrintingScope busy(this, printing_, what);
            guarded("frm_preventa.Facturar", [this] { onFacturar(); });
        }
        guarded("frm_preventa.Facturar", [this] { backToList(); });
    });
    // Two boundaries are used here as well: when `onEstado` fails or the login is refused,
    // `backToList` still runs.
    connect(estado_, &QPushButton::clicked, this, [this] {
        guarded("frm_preventa.Estado", [this] { onEstado(); });
        guarded("frm_preventa.Estado", [this] { backToList(); });
    });
    connect(volver_, &QPushButton::clicked, this,
            [this] { guarded("frm_preventa.Volver", [this] { onVolver(); }); });
    return page;
}

VoucherFolder frm_preventa::folder() const {
    return VoucherFolder{&os::paths(), kPreventaData};
}

// The context carries what a close needs: the data folder, the prompt shown when a record is
// locked, the error log and the name under which failures are logged. `where` is the button's own
// name, so that the log tells "Facturar" from "Estado".
CloseContext frm_preventa::closeContext(const std::string& where) const {
    return CloseContext{folder(), korvex::forms::lockPrompt(kLockRetry), &errorLog(), where};
}

void frm_preventa::rebuildList() {
    // `rows_` and `listRows_` are filled in the same order, so a grid row number is also an index
    // into `rows_`. `onVisualiza` relies on this; sorting or filtering just one of them would show
    // the wrong pre-sale.
    rows_ = printing::pendingList(folder(), mode_, cashDate_, pprevta_);
    listRows_.clear();
    for (const PendingRow& r : rows_)
        listRows_.addRow(
            {report::Value::date({r.date}), report::Value::text(os::cp1252ToUtf8(r.time)),
             report::Value::text(os::cp1252ToUtf8(r.type)),
             report::Value::text(os::cp1252ToUtf8(r.point)),
             report::Value::number(report::Decimal::of(r.number, 0)),
             report::Value::text(os::cp1252ToUtf8(r.name)),
             report::Value::text(os::cp1252ToUtf8(r.seller)), report::Value::text(r.settle)});
    // The model is told only after the last row is in, so the grid never draws a half-filled list.
    // The first row is then selected, unless the list is empty.
    list_->datasetModel()->reload();
    if (!rows_.empty())
        list_->setCurrentRow(0);
}

void frm_preventa::clearShowPage() {
    for (QLineEdit* box : {fecha_, hora_, comprob_, vend_, cliente_, clienteNombre_, cuenta_,
                           obraSocial_, obraNombre_, porDto_, tarjeta_, tarjetaNombre_, total_})
        box->clear();
    shown_.reset();
    // The grid has to let go of the dataset before `lineRows_` frees it, or it would be left with
    // a dangling pointer.
    lines_->setDataset(nullptr);
    lineRows_.reset();
}

void frm_preventa::backToList() {
    // Disabling the page locks its buttons even if the operator switches to that tab by hand. It
    // is opened again only at the end of a successful `onVisualiza`.
    showPage_->setEnabled(false);
    facturar_->setEnabled(false);
    pages_->setCurrentIndex(0);
    rebuildList();
}

void frm_preventa::onVisualiza() {
    if (rows_.empty()) {
        interaction().tell(QString::fromUtf8(printing::kNoPresaleToShow));
        return;
    }
    // The previous pre-sale is removed before the new one is loaded, so a failure halfway leaves
    // empty boxes and a disabled page, not a mixture of two pre-sales.
    clearShowPage();
    showPage_->setEnabled(false);
    // Without a current row the grid reports -1, and the first entry is taken. The entry is copied
    // because `rebuildList` replaces `rows_`.
    const int current = list_->currentRow();
    const PendingRow row = rows_.at(current < 0 ? 0 : static_cast<std::size_t>(current));
    const std::filesystem::path work = os::paths().mapFile(kPreventaWork, ".dbf");
    printing::ShowOutcome out = printing::showPresale(folder(), row, mode_, work);
    // Notices are told in both cases, before the result is looked at, so a refusal has given its
    // reasons by the time the list is refreshed.
    for (const Notice& n : out.notices)
        tellNotice(n);
    if (!out.shown) {
        rebuildList();
        return;
    }
    // From here on "Facturar" and "Estado" have a pre-sale to work on, though their buttons stay
    // disabled until the boxes and lines are filled.
    shown_ = std::move(out.shown);
    const ShownPresale& s = *shown_;
    fecha_->setText(shownDate(s.presale.date));
    comprob_->setText(shownText(s.presale.id.point) + " " +
                      QString::number(static_cast<qlonglong>(s.presale.id.number)));
    vend_->setText(shownText(s.sellerCode));
    cliente_->setText(shownText(s.presale.customer));
    clienteNombre_->setText(shownText(s.customerName));
    // For a customer, "S" or a blank mark reads as an account customer and another value as cash.
    // Without a customer the box stays empty.
    if (s.hasCustomer())
        cuenta_->setText(s.clieme == "S" || fiscal::trimmed(s.clieme).empty()
                             ? QStringLiteral("CTA.CTE.")
                             : QStringLiteral("CONTADO "));
    // The code that stands for no insurer is not displayed; both boxes stay empty as
    // `clearShowPage` left them.
    if (s.insurer != printing::kNoInsurer) {
        obraSocial_->setText(shownText(s.insurer));
        obraNombre_->setText(shownText(s.insurerName));
    }
    porDto_->setText(shownAmount(s.coveragePercent));
    tarjeta_->setText(shownText(s.cardCode));
    tarjetaNombre_->setText(shownText(s.cardName));
    // The amount to pay is the sum of the three ways of payment: 100.00 in cash and 50.00 by card
    // show 150.00.
    total_->setText(shownAmount(s.cash + s.account + s.card));

    // The lines are read from the work table whose path was given to `showPresale`, so it is
    // opened only after that call has succeeded.
    table::Table mimovim = table::Table::open(work);
    auto rowsShown = std::make_unique<report::ResultDataset>(table::selectFrom(mimovim));
    lines_->setDataset(rowsShown.get(), {{"MOVREN", QStringLiteral("Item"), true},
                                         {"MOVCANT", QStringLiteral("Cant"), true},
                                         {"NOMBRE", QStringLiteral("Producto"), true},
                                         {"PRESENTA", QStringLiteral("Presentacion"), true},
                                         {"MOVPUN", QStringLiteral("Precio"), true},
                                         {"MOVDTO", QStringLiteral("Dto"), true},
                                         {"MOVEQU", QStringLiteral("Cobertura"), true}});
    // Moving the pointer does not move the dataset, so the address given to the grid stays valid.
    // The member keeps the rows alive for as long as the grid shows them.
    lineRows_ = std::move(rowsShown);
    // Wide enough for the lines' columns, which the list did not need.
    if (width() < sizeHint().width())
        resize(sizeHint().width(), height());

    // Enabling comes last: if reading the lines throws, the pre-sale cannot be invoiced from a
    // page that is only partly filled.
    showPage_->setEnabled(true);
    facturar_->setEnabled(true);
    volver_->setEnabled(true);
    pages_->setCurrentIndex(1);
}

void frm_preventa::onFacturar() {
    if (!shown_)
        return;
    // The pre-sale is copied and `shown_` emptied before anything is printed or written. Whatever
    // happens next, the same showing cannot be invoiced a second time; the operator must choose it
    // again from the fresh list.
    const ShownPresale shown = *shown_;
    shown_.reset();
    const CloseContext ctx = closeContext("frm_preventa.Facturar");
    // A site without a printer closes the pre-sale and stops here, so nothing below runs for it.
    // An empty message means there is nothing to tell.
    if (isSiteWithoutPrinter(sigla_)) {
        CloseResult r = closeNoPrinter(ctx, shown.presale, mode_);
        if (!r.message.empty())
            tellNotice({printing::kMensajeDelSistema, r.message, printing::Tone::Warning});
        return;
    }
    // `fctx` holds a pointer to `op`, so `op` must be declared first and live until `facturar`
    // returns.
    InteractionOperator op;
    const printing::FacturarContext fctx{ctx, printerLoader(), &op};
    // A pre-sale recorded as to settle prints only after the operator's "No".
    FormSettleQuestions questions;
    // Printing goes on in two cases only: the pre-sale was not recorded as to settle, or settling
    // decided to print again. With another result the step has ended the matter, and going on
    // could print a second invoice.
    const printing::SettleStep step = printing::settleFirst(fctx, shown, puntov_, questions).step;
    if (step != printing::SettleStep::NotRecorded && step != printing::SettleStep::PrintAgain)
        return;
    printing::InvoiceSetup setup{port_, puntov_, printing::siteLocality(), sigla_};
    printing::facturar(fctx, shown, setup);
}

void frm_preventa::onEstado() {
    if (!shown_)
        return;
    // The pre-sale is given up before the login, so a refused login also sends the operator back
    // to choose it again.
    const ShownPresale shown = *shown_;
    shown_.reset();
    // The gate runs iacceso_usuarios and tells "Usuario sin Autorización"
    // to a seller without right 22; a refused login has told its own reason.
    if (!shell::forms::passGate("frm_preventa.Estado", this))
        return;
    // Both login flags are true because the gate has already been passed at this point; a refusal
    // returned above.
    CloseResult r = closeEstado(closeContext("frm_preventa.Estado"), shown.presale, mode_,
                                EstadoLogin{true, true});
    if (!r.message.empty())
        tellNotice({printing::kMensajeDelSistema, r.message, printing::Tone::Warning});
}

void frm_preventa::onVolver() {
    // The boxes, the lines and `shown_` are emptied first, so nothing of the abandoned pre-sale
    // remains behind the list.
    clearShowPage();
    backToList();
}

// Closing by other means, such as Alt+F4, is ignored, because `leaving_` is set by "Salir" alone.
void frm_preventa::closeEvent(QCloseEvent* e) {
    if (!leaving_) {
        e->ignore();
        return;
    }
    e->accept();
}

}  // namespace korvex::invoicing::forms
