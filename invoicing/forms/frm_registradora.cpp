/*
 * Takes amounts typed by bucket, prints them as a ticket or a credit note and then records the
 * voucher in DIARIO. The boxes are the only store of the amounts: `entry` reads them, and leaving
 * a box rewrites its text in the grouped form that `amountOf` can read back. `accept` runs the
 * fixed sequence of check, print, record and clear; a refusal or a failed print stops it with the
 * amounts still on screen. The printer setup and the shift are read once, when the form opens.
 */
#include "invoicing/forms/frm_registradora.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/core/tables.h"
#include "fiscal/command_text.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/voucher_rows.h"
#include "invoicing/forms/print_services.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "shell/core/folders.h"

namespace korvex::invoicing::forms {

namespace {

using korvex::forms::interaction;
using printing::RegisterMode;
using table::Decimal;

// Names the accept action both for the error boundary and in the log entries it writes itself.
const char* const kWhere = "frm_registradora.Command1";
// The Part's retry line, DIARIO's file named in upper case.
const char* const kRetry = "INTENTANDO GRABAR...DIARIO.DBF..<ENTER>=ReIntenta <ESC>=Sale ";

VoucherFolder legacy() {
    return {&os::paths(), std::string(shell::kLegacyDataFolder)};
}

// "999,999.99": two decimals, a comma between thousands.
QString shown(const Decimal& v) {
    // Commas go where the count of digits left before the point is a multiple of three:
    // "1234567.80" has seven, so they fall before the second and fifth digits, giving
    // "1,234,567.80". The sign is taken off first; counted as a digit it would turn -123456.00
    // into "-,123,456.00".
    std::string t = v.rescaled(2).toString();
    const bool negative = !t.empty() && t[0] == '-';
    if (negative)
        t.erase(0, 1);
    // With no point in the text `find` gives `npos`, and the minimum makes the whole text the
    // integer part. The append below then adds nothing.
    const std::size_t dot = std::min(t.find('.'), t.size());
    std::string grouped = negative ? "-" : "";
    for (std::size_t i = 0; i < dot; ++i) {
        if (i > 0 && (dot - i) % 3 == 0)
            grouped += ',';
        grouped += t[i];
    }
    grouped.append(t, dot, std::string::npos);
    return QString::fromStdString(grouped);
}

// The inverse of `shown`: commas are removed before parsing, so "1,234.5" gives 1234.50. Text that
// does not parse, such as a lone "-", which the validator lets through, counts as 0.00.
Decimal amountOf(const QLineEdit* box) {
    QString t = box->text();
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    std::optional<Decimal> v = Decimal::parse(t.toStdString());
    return v ? v->rescaled(2) : Decimal(0, 2);
}

}  // namespace

frm_registradora::frm_registradora(QWidget* parent) : QWidget(parent) {
    setObjectName("frm_registradora");
    setWindowTitle(QStringLiteral("Vodedevareze RE"));
    // The first configuration row is used, marked or not. Without one the port is empty and the
    // point is "0".
    std::optional<engine::tables::PrinterSetup> conf =
        engine::tables::readConffis(os::paths().mapFile(engine::tables::kDataConffisPath, ".dbf"),
                                    engine::tables::ConffisRow::First);
    setup_.port = conf ? conf->puerto : std::string();
    setup_.puntov = conf ? std::to_string(conf->puntov) : std::string("0");
    shift_ = accounts::leoturnos(legacy().file("TURNOS"));
    korvex::forms::degrades(this);

    auto* grid = new QGridLayout;
    // The limit of eleven counts digits and commas together, so the largest grouped amount that
    // fits is "999,999,999.99". The text written by `shown` has to pass this pattern too, or the
    // operator could not edit it.
    auto* amounts = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9,]{0,11}(\\.[0-9]{0,2})?")), this);
    auto amountBox = [&](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setValidator(amounts);
        e->setAlignment(Qt::AlignRight);
        // The filter selects the text when the box gets the focus and reformats it when the box
        // loses it; see `eventFilter`.
        e->installEventFilter(this);
        return e;
    };
    for (std::size_t i = 0; i < printing::kBucketCount; ++i) {
        buckets_[i] = amountBox(QString::fromUtf8(printing::kBuckets[i].label));
        grid->addWidget(new QLabel(QString::fromUtf8(printing::kBuckets[i].label), this),
                        static_cast<int>(i), 0);
        grid->addWidget(buckets_[i], static_cast<int>(i), 1);
    }
    total_ = amountBox(QStringLiteral("TOTAL"));
    // Rows 0 to 6 belong to the buckets. The rows from 7 on are fixed numbers, so another bucket
    // would need all of them moved down.
    grid->addWidget(new QLabel(QStringLiteral("TOTAL"), this), 7, 0);
    grid->addWidget(total_, 7, 1);

    ticket_ = new QRadioButton(QStringLiteral("Ticket"), this);
    credit_ = new QRadioButton(QStringLiteral("Nota Credito"), this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(ticket_);
    modes->addButton(credit_);
    // A change of mode makes both buttons emit `toggled`, one with false. Only the one switched on
    // acts, so `setMode` runs once with the new mode.
    connect(ticket_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMode(RegisterMode::Ticket);
    });
    connect(credit_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMode(RegisterMode::CreditNote);
    });
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(ticket_);
    modeRow->addWidget(credit_);
    grid->addLayout(modeRow, 8, 0, 1, 2);
    number_ = new QLineEdit(this);
    number_->setObjectName("N.Ticket");
    grid->addWidget(new QLabel(QStringLiteral("N.Ticket"), this), 9, 0);
    grid->addWidget(number_, 9, 1);

    // Pictures without a caption; the names say what they do.
    aceptar_ = new QPushButton(this);
    aceptar_->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    aceptar_->setAccessibleName(QStringLiteral("Aceptar"));
    aceptar_->setToolTip(QStringLiteral("Aceptar"));
    cerrar_ = new QPushButton(this);
    cerrar_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    cerrar_->setAccessibleName(QStringLiteral("Cerrar"));
    cerrar_->setToolTip(QStringLiteral("Cerrar"));
    connect(aceptar_, &QPushButton::clicked, this, [this] { accept(); });
    connect(cerrar_, &QPushButton::clicked, this, [this] { close(); });
    printing_ = new QLabel(this);
    printing_->setObjectName("impresion");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(aceptar_);
    buttons->addWidget(cerrar_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(printing_);
    layout->addLayout(buttons);

    // Buckets 1 to 7, "TOTAL", the modes (one stop), "N.Ticket", accept, close.
    std::vector<QWidget*> order(buckets_.begin(), buckets_.end());
    order.insert(order.end(), {total_, ticket_, credit_, number_, aceptar_, cerrar_});
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    clearAmounts();
    ticket_->setChecked(true);
    setMode(RegisterMode::Ticket);
    buckets_[0]->setFocus();
}

// An index outside the buckets means the "TOTAL" box, so a refusal about the total needs no index
// of its own.
QLineEdit* frm_registradora::boxAt(int box) const {
    return box >= 0 && box < static_cast<int>(printing::kBucketCount)
               ? buckets_[static_cast<std::size_t>(box)]
               : total_;
}

void frm_registradora::setMode(RegisterMode m) {
    // Choosing "Ticket" clears "N.Ticket"; only a credit note takes it.
    if (m == RegisterMode::Ticket)
        number_->clear();
    number_->setEnabled(m == RegisterMode::CreditNote);
}

void frm_registradora::clearAmounts() {
    for (QLineEdit* b : buckets_)
        b->setText(shown(Decimal(0, 2)));
    total_->setText(shown(Decimal(0, 2)));
}

// Takes the boxes as they stand now, so it also works while one of them is still being edited. The
// ticket number is converted to Windows-1252 but not checked here.
printing::RegisterEntry frm_registradora::entry() const {
    printing::RegisterEntry e;
    for (std::size_t i = 0; i < printing::kBucketCount; ++i)
        e.amounts[i] = amountOf(buckets_[i]);
    e.total = amountOf(total_);
    e.mode = credit_->isChecked() ? RegisterMode::CreditNote : RegisterMode::Ticket;
    e.ticketNumber = os::utf8ToCp1252(number_->text().toStdString());
    return e;
}

// What was typed in "TOTAL" does not survive leaving the box: it is replaced by the sum of the
// buckets. With 100.00 and 20.50 in two buckets it becomes 120.50.
void frm_registradora::leaveTotal() {
    total_->setText(shown(printing::bucketSum(entry())));
}

bool frm_registradora::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        // After the click that brought the focus, which would drop it.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (box && event->type() == QEvent::FocusOut) {
        // Switching to another window or opening a popup, such as the context menu, also takes the
        // focus away. The text is left alone then, since the operator is not done with the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (box == total_)
                leaveTotal();
            else
                box->setText(shown(amountOf(box)));
        }
    }
    // The event is passed on, so the box still does its own focus handling.
    return QWidget::eventFilter(watched, event);
}

void frm_registradora::accept() {
    if (!PrintingScope::mayStart())
        return;
    // The box that gets the focus at the end: the first bucket, unless a refusal points to
    // another. It is declared outside the boundary so that it is still usable after an error.
    QLineEdit* cursor = buckets_[0];
    korvex::forms::guarded(kWhere, [&] {
        const printing::RegisterEntry e = entry();
        // The check comes before the printer is touched. A refusal without a message ends quietly,
        // with the cursor back in the first bucket.
        if (std::optional<printing::RegisterRefusal> refused = printing::checkRegister(e)) {
            if (!refused->message.empty()) {
                interaction().tell(QString::fromStdString(refused->message),
                                   korvex::forms::kMensajeDelSistema);
                cursor = boxAt(refused->box);
            }
            return;
        }
        const bool credit = e.mode == RegisterMode::CreditNote;
        InteractionOperator op;
        // `o` is declared outside the block so that the printing scope ends as soon as the printer
        // has answered, before the log, the table and the messages.
        printing::PrintOutcome o;
        {
            PrintingScope busy(this, printing_,
                               credit ? QStringLiteral("IMPRIMIENDO NOTA DE CREDITO...")
                                      : QStringLiteral("IMPRIMIENDO TICKET..."));
            o = printing::printRegister(e, setup_, printerLoader(), op);
        }
        // Nothing is written to DIARIO and the amounts stay on the form. The log keeps apart a
        // voucher known not to have been printed and one whose state is unknown, as the second may
        // exist on paper.
        if (!o.rekey()) {
            errorLog().log(kWhere, printing::kPrinterFailureNumber,
                           std::string(credit ? "credit note" : "ticket") + " " +
                               (o.state == printing::PrintOutcome::State::Unknown
                                    ? std::string(printing::kStateUnknown) + ": "
                                    : std::string("not printed: ")) +
                               o.detail);
            return;
        }
        const os::DateTime now = os::clock().now();
        table::Table diario = table::Table::open(legacy().file("DIARIO"), tables::diario());
        // False means that the record was locked and the operator gave up at the retry prompt.
        const bool written =
            printing::recordRegister(e, setup_, o, shift_, {now.yyyymmdd(), now.hhmmss()}, diario,
                                     korvex::forms::lockPrompt(QString::fromUtf8(kRetry)));
        // The paper already exists, so the loss is told with the voucher's number and logged as
        // well. For a ticket at point "0001" and number 57 the text names "0001-57".
        if (!written) {
            const std::string voucher = o.point + "-" + std::to_string(o.number);
            const std::string text =
                std::string(credit ? "LA NOTA DE CREDITO " : "EL TICKET ") + voucher +
                " SE IMPRIMIO Y NO SE GRABO EN DIARIO: SE ESTAN PERDIENDO DATOS, LLAME AL "
                "SOPORTE TECNICO";
            interaction().tell(QString::fromStdString(text), korvex::forms::kMensajeDelSistema,
                               korvex::forms::Icon::Critical);
            errorLog().log(kWhere, printing::kPrinterFailureNumber,
                           text + " (DIARIO locked, the operator gave up)");
        }
        // The amounts are cleared even when DIARIO was not written: the voucher has been printed,
        // and leaving them would invite a second one.
        clearAmounts();
        // After a credit note the form goes back to "Ticket", and the `toggled` handler then
        // empties and disables "N.Ticket".
        if (credit)
            ticket_->setChecked(true);
    });
    // This stands outside the boundary, so the cursor is placed after a success, a refusal and a
    // handled error alike.
    cursor->setFocus();
}

}  // namespace korvex::invoicing::forms
