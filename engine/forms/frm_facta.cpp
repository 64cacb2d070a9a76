/*
 * Builds the entry form, reworks the amounts as the operator leaves each amount box, and drives
 * the print and the record that follow. facturar() takes one copy of the boxes through entry(),
 * has it checked, settles any earlier document in doubt, and hands that same copy to issueFacta on
 * a worker thread. load() fills setup_ and Tipo, which the later steps read. The event loop keeps
 * turning during a print or a record, so busy_ is the guard shared by all paths: while it is set,
 * another press, cerrar() and a window close are refused.
 */
#include "engine/forms/frm_facta.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "engine/core/ports.h"
#include "fiscal/command_text.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/codepage.h"

namespace korvex::engine::forms {

namespace {

using korvex::forms::interaction;
using print::FactaBox;
using table::Decimal;

// One row of the form's layout. The constructor builds the boxes from these rows and clearBoxes()
// empties them by the same rows, so a new box needs a row here and room in boxes_.
struct BoxDef {
    FactaBox box;
    const char* label;  // nullptr: beside the box before it
    // Gives the box the amounts validator, right alignment and a start of 0.00. It has to agree
    // with isAmount(), which decides the same thing from the enum's order.
    bool amount;
};

// In tab order; the VAT box sits beside the rate.
const BoxDef kBoxes[] = {
    {FactaBox::Name, "Razon Soc.", false},
    {FactaBox::Address, "Domicilio", false},
    {FactaBox::Locality, "Localidad", false},
    {FactaBox::Cuit, "Nro CUIT", false},
    {FactaBox::Detail1, "Det.Linea 1", false},
    {FactaBox::Detail2, "Det.Linea 2", false},
    {FactaBox::Exempt, "Excento", true},
    {FactaBox::Taxed, "Gravado", true},
    {FactaBox::Rate, "Iva", true},
    {FactaBox::Vat, nullptr, true},
    {FactaBox::Total, "Total", true},
};

// Relies on FactaBox listing the text boxes before Exempt and the amounts from Exempt on; a text
// box added after Exempt would be reworked as an amount.
bool isAmount(FactaBox b) {
    return b >= FactaBox::Exempt;
}

// Table texts are Windows-1252 while QString::fromStdString reads UTF-8, so accented letters would
// be garbled without the conversion.
QString fromTable(const std::string& s) {
    return QString::fromStdString(os::cp1252ToUtf8(s));
}

// For texts that are already UTF-8, such as messages; bytes from a table go through fromTable().
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The way back from fromTable(): what is typed returns to Windows-1252 before the rules see it.
std::string toTable(const QString& s) {
    return os::utf8ToCp1252(s.toStdString());
}

// "999,999.99": two decimals, a comma between thousands.
QString shown(const Decimal& v) {
    std::string t = v.rescaled(2).toString();
    // The sign is set aside so that it does not count as a digit: -123456.00 would otherwise come
    // out as "-,123,456.00".
    const bool negative = !t.empty() && t[0] == '-';
    if (negative)
        t.erase(0, 1);
    // With no point in the text, find() gives npos and the minimum turns it into the length, so
    // the whole text is grouped and the append below adds nothing.
    const std::size_t dot = std::min(t.find('.'), t.size());
    std::string grouped = negative ? "-" : "";
    for (std::size_t i = 0; i < dot; ++i) {
        // A comma goes in wherever a multiple of three digits is left before the point. For
        // "1234567.50" dot is 7, so commas fall before positions 1 and 4: "1,234,567.50". The test
        // on i keeps "123456.00" from starting with a comma.
        if (i > 0 && (dot - i) % 3 == 0)
            grouped += ',';
        grouped += t[i];
    }
    grouped.append(t, dot, std::string::npos);
    return QString::fromStdString(grouped);
}

}  // namespace

// The mapper and the log are kept as references, so both must outlive the form.
frm_facta::frm_facta(const os::PathMapper& mapper, shell::ErrorLog& log, Options options,
                     QWidget* parent)
    : QWidget(parent), mapper_(mapper), log_(log), options_(std::move(options)) {
    setWindowTitle(QStringLiteral("Genero Factura \"A \" Exclusivo"));
    auto* grid = new QGridLayout;
    // Digits, commas between thousands, two decimals; a minus is taken so
    // that the check can say why it is refused.
    auto* amounts = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9,]{0,11}(\\.[0-9]{0,2})?")), this);
    int row = 0;
    std::vector<QWidget*> order;
    for (const BoxDef& d : kBoxes) {
        auto* e = new QLineEdit;
        e->setObjectName(d.label ? QString::fromUtf8(d.label) : QStringLiteral("Iva importe"));
        // Stored by the enum's value, not by the row's place in kBoxes; box() and eventFilter()
        // both count on that index.
        boxes_[static_cast<std::size_t>(d.box)] = e;
        if (d.amount) {
            e->setValidator(amounts);
            e->setAlignment(Qt::AlignRight);
            e->setText(shown(Decimal(0, 2)));
        }
        // Lets eventFilter() see the focus come and go, which is what triggers the reworking of
        // the amounts.
        e->installEventFilter(this);
        if (d.label) {
            grid->addWidget(new QLabel(QString::fromUtf8(d.label)), row, 0);
            grid->addWidget(e, row, 1);
            ++row;
        } else {
            // The row was already moved on after the labelled box, hence the minus one. The first
            // entry of kBoxes must therefore have a label.
            grid->addWidget(e, row - 1, 2);
        }
        order.push_back(e);
    }
    Tipo = new QComboBox;
    grid->addWidget(new QLabel(QStringLiteral("Tipo Cpbt")), row, 0);
    grid->addWidget(Tipo, row, 1);
    Command1 = new QPushButton(QStringLiteral("Facturar"));
    Command2 = new QPushButton(QStringLiteral("Cerrar"));
    Status = new QLabel;

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    // The widgets above were made without a parent; they get this form as theirs when their
    // layouts join this one, and are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Status);
    layout->addLayout(buttons);
    // The boxes in their order, then the kind, "Facturar" and "Cerrar".
    order.insert(order.end(), {Tipo, Command1, Command2});
    // Comes after the layouts because setTabOrder needs both widgets in the same window.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(Command1, &QPushButton::clicked, this, [this] { facturar(); });
    connect(Command2, &QPushButton::clicked, this, [this] { cerrar(); });
    // FormsUi calls this on the event-loop thread, so a stage reported by the printing thread may
    // touch the label.
    ui_.onStage = [this](const QString& text) { Status->setText(text); };
}

void frm_facta::tellUntitled(const QString& text) {
    QString title = QCoreApplication::applicationName();
    interaction().tell(text, title.isEmpty() ? QStringLiteral("quillon") : title);
}

void frm_facta::load() {
    korvex::forms::guarded("frm_facta.Load", [this] {
        setup_ = print::readFactaSetup(mapper_);
        if (!setup_.rutadbf.empty())
            log_.useDataFolder(setup_.rutadbf);
        Tipo->clear();
        // The id travels as the item's data and entry() reads it back from there; the visible text
        // plays no part in the choice.
        for (const print::FactaKind& k : setup_.kinds)
            Tipo->addItem(fromTable(k.detalle), QString::fromStdString(k.id));
        // With no kinds nothing is selected, and entry() then gives an empty kindId.
        Tipo->setCurrentIndex(setup_.kinds.empty() ? -1 : 0);
        if (!setup_.ready()) {
            interaction().tell(q(setup_.problem), korvex::forms::kMensajeDelSistema);
            log_.log("frm_facta.Load", kErrNoConfiguration, setup_.problem);
        }
    });
}

// Has no failing result: a text that does not parse counts as 0.00. "1,234.5" loses its comma and
// comes back as 1234.50.
Decimal frm_facta::amount(FactaBox b) const {
    QString t = box(b)->text();
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    // The validator lets a lone minus or point stand while the operator types, so the focus can
    // leave a box holding just that.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("."))
        return Decimal(0, 2);
    std::optional<Decimal> v = Decimal::parse(t.toStdString());
    return v ? v->rescaled(2) : Decimal(0, 2);
}

void frm_facta::setAmount(FactaBox b, const Decimal& v) {
    box(b)->setText(shown(v));
}

// A copy by value: what is typed in the boxes afterwards does not reach a document already being
// checked or printed.
print::FactaEntry frm_facta::entry() const {
    print::FactaEntry e;
    e.name = toTable(box(FactaBox::Name)->text());
    e.address = toTable(box(FactaBox::Address)->text());
    e.locality = toTable(box(FactaBox::Locality)->text());
    e.cuit = toTable(box(FactaBox::Cuit)->text());
    e.detail1 = toTable(box(FactaBox::Detail1)->text());
    e.detail2 = toTable(box(FactaBox::Detail2)->text());
    e.exempt = amount(FactaBox::Exempt);
    e.taxed = amount(FactaBox::Taxed);
    e.rate = amount(FactaBox::Rate);
    e.vat = amount(FactaBox::Vat);
    e.total = amount(FactaBox::Total);
    e.kindId = Tipo->currentData().toString().toStdString();
    return e;
}

// Reads the whole entry, lets the rule for the box just left change it, and writes all five
// amounts back. The boxes without a rule here gain the format too: "1234.5" left in Exempt becomes
// "1,234.50".
void frm_facta::leaveBox(FactaBox b) {
    if (!isAmount(b))
        return;
    print::FactaEntry e = entry();
    if (b == FactaBox::Taxed)
        print::factaAfterTaxed(e);
    else if (b == FactaBox::Rate)
        print::factaAfterRate(e);
    setAmount(FactaBox::Exempt, e.exempt);
    setAmount(FactaBox::Taxed, e.taxed);
    setAmount(FactaBox::Rate, e.rate);
    setAmount(FactaBox::Vat, e.vat);
    setAmount(FactaBox::Total, e.total);
}

// Turns focus changes into selection and leaveBox(). The index found is the FactaBox value,
// because the constructor filed the boxes that way.
bool frm_facta::eventFilter(QObject* watched, QEvent* event) {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        if (watched != boxes_[i])
            continue;
        const auto b = static_cast<FactaBox>(i);
        if (event->type() == QEvent::FocusIn && isAmount(b)) {
            // After the click that brought the focus, which would place the
            // cursor and drop the selection.
            QLineEdit* e = boxes_[i];
            // The box itself is the timer's context, so the call is dropped if the box is
            // destroyed first.
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // A box shown over the form does not leave the box.
            korvex::forms::guarded("frm_facta.LostFocus", [&] { leaveBox(b); });
        }
        break;
    }
    // The event is passed on in both cases; returning true would keep the line edit from handling
    // its own focus.
    return QWidget::eventFilter(watched, event);
}

// Tipo is left alone, so the next document starts with the kind last chosen.
void frm_facta::clearBoxes() {
    for (const BoxDef& d : kBoxes) {
        if (d.amount)
            setAmount(d.box, Decimal(0, 2));
        else
            box(d.box)->clear();
    }
}

// The order matters: set-up, checks, earlier doubts, and only then the printer. Each step that
// fails returns with the boxes as typed.
void frm_facta::facturar() {
    if (busy_)
        return;
    korvex::forms::guarded("frm_facta.Command1", [this] {
        if (!setup_.ready()) {
            interaction().tell(q(setup_.problem), korvex::forms::kMensajeDelSistema);
            log_.log("frm_facta.Facturar", kErrNoConfiguration, setup_.problem);
            return;
        }
        // The same copy is checked, printed and, if the end is unknown, used to settle the doubt.
        // The boxes stay editable during the print, so reading them again could give another
        // document.
        const print::FactaEntry e = entry();
        if (std::optional<print::FactaRefusal> refused = print::checkFacta(e)) {
            tellUntitled(q(refused->message));
            QLineEdit* target = box(refused->box);
            target->setFocus();
            if (isAmount(refused->box))
                target->selectAll();
            return;
        }
        // The printer may hold an earlier document: only the operator's
        // answer lets another print.
        if (settleDoubts(e) != Doubt::None)
            return;
        // Set before offEventLoop(), which serves events while it waits. An error in the work goes
        // to the error boundary inside that call, so the lines after it still give the buttons
        // back.
        busy_ = true;
        Command1->setEnabled(false);
        Command2->setEnabled(false);
        Status->setText(QStringLiteral("IMPRIMIENDO..."));
        print::FactaIssued issued;
        // Capturing locals by reference holds because offEventLoop() returns only once the work
        // has ended.
        offEventLoop("frm_facta.Facturar", [&] {
            issued = print::issueFacta(e, setup_, mapper_, options_.printers, ui_, log_,
                                       options_.lockWait);
        });
        Status->clear();
        Command1->setEnabled(true);
        Command2->setEnabled(true);
        busy_ = false;
        if (issued.end == print::FactaEnd::Recorded) {
            interaction().tell(QString::fromUtf8(print::kFactaIssued),
                               QString::fromUtf8(print::kFactaIssuedTitle));
            clearBoxes();
            box(FactaBox::Name)->setFocus();
        } else if (issued.end == print::FactaEnd::Unknown) {
            // The document just sent is now the one in doubt, so the operator is asked at once,
            // with its data still in e. The answer is not needed here as this press ends either
            // way.
            settleDoubts(e);
        }
    });
}

namespace {

// yyyymmdd is shown as dd/mm/yyyy; a text of any other length is shown as it stands.
QString sentAt(const invoicing::UnknownDocument& d) {
    const std::string& t = d.sentDate;
    const std::string day =
        t.size() == 8 ? t.substr(6, 2) + "/" + t.substr(4, 2) + "/" + t.substr(0, 4) : t;
    return q(day + " " + d.sentTime);
}

}  // namespace

// An error thrown by the work does not come out of here, so a caller's result variable keeps its
// starting value and must begin with a meaningful one.
void frm_facta::recording(const std::function<void()>& work) {
    busy_ = true;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Status->setText(QStringLiteral("GRABANDO..."));
    offEventLoop("frm_facta.Facturar", work);
    Status->clear();
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    busy_ = false;
}

// facturar() goes on to print for None alone. Settled also ends the press: the operator has to
// press again for another document.
frm_facta::Doubt frm_facta::settleDoubts(const print::FactaEntry& e) {
    using korvex::forms::Answer;
    using korvex::forms::kMensajeDelSistema;
    std::vector<invoicing::UnknownDocument> rows;
    try {
        // A failed read counts as Pending: without the list nobody can tell whether a document is
        // in doubt, so nothing may print.
        rows = print::unsettledFacta(setup_, mapper_);
    } catch (const std::exception& error) {
        const std::string text = std::string(
                                     "NO SE PUDO LEER LOS COMPROBANTES EN ESTADO "
                                     "DESCONOCIDO (CPBTDESC): NO SE PUEDE FACTURAR (") +
                                 error.what() + ")";
        interaction().tell(q(text), kMensajeDelSistema);
        log_.log("frm_facta.Facturar", kErrUnknownState, text);
        return Doubt::Pending;
    }
    if (rows.empty())
        return Doubt::None;
    // One document is settled per call, and any others come up at the next press. The reference
    // points into rows, which must stay unchanged until the end.
    const invoicing::UnknownDocument& held = rows.front();
    const QString what = held.presale.id.type == "04" ? QStringLiteral("LA FACTURA A")
                                                      : QStringLiteral("LA NOTA DE CREDITO A");
    const QString pending =
        what + QStringLiteral(" ENVIADA EL ") + sentAt(held) +
        QStringLiteral(
            " QUEDO EN ESTADO DESCONOCIDO: VERIFIQUE EN LA IMPRESORA SI SALIO "
            "IMPRESA; NO SE FACTURA OTRA HASTA RESPONDERLO (SE VUELVE A PREGUNTAR AL "
            "PRESIONAR Facturar)");
    // Si records the present boxes, which may have been retyped since the sending, so the name and
    // the total are shown for the operator to compare with the paper.
    const QString question =
        what + QStringLiteral(" ENVIADA EL ") + sentAt(held) +
        QStringLiteral(
            " QUEDO EN ESTADO DESCONOCIDO.\n\u00BFSALIO IMPRESA DE LA IMPRESORA?\n"
            "(SI: SE GRABA LO QUE MUESTRA EL FORMULARIO, ") +
        fromTable(fiscal::trimmed(e.name)) + QStringLiteral(" POR ") + shown(e.total) +
        QStringLiteral(", CON EL NUMERO IMPRESO EN EL PAPEL)");

    // No is the default here and in the confirmation below, so pressing Enter through both leaves
    // the doubt as it was.
    if (interaction().askYesNo(question, kMensajeDelSistema, Answer::No)) {
        std::optional<QString> typed = interaction().inputText(
            kMensajeDelSistema, QStringLiteral("NUMERO IMPRESO EN EL PAPEL:"), QString());
        if (!typed) {
            interaction().tell(pending, kMensajeDelSistema);
            return Doubt::Pending;
        }
        print::FactaSettled settled;
        // The number goes over as typed; settleFactaPrinted judges it and reports through
        // badNumber.
        recording([&] {
            settled = print::settleFactaPrinted(e, setup_, held, typed->toStdString(), mapper_, ui_,
                                                log_, options_.lockWait);
        });
        if (settled.badNumber) {
            interaction().tell(QStringLiteral("EL NUMERO TIENE QUE SER DE DIGITOS Y MAYOR QUE 0"),
                               kMensajeDelSistema);
            interaction().tell(pending, kMensajeDelSistema);
            return Doubt::Pending;
        }
        if (settled.end == print::FactaEnd::Recorded) {
            interaction().tell(QString::fromUtf8(print::kFactaIssued),
                               QString::fromUtf8(print::kFactaIssuedTitle));
            clearBoxes();
            box(FactaBox::Name)->setFocus();
        }
        return Doubt::Settled;
    }
    // Asked a second time because clearing the doubt allows another print, and a mistaken No would
    // put the same document on paper twice.
    if (!interaction().askYesNo(QStringLiteral("\u00BFCONFIRMA QUE ") + what +
                                    QStringLiteral(" NO SALIO IMPRESA? SE PODRA FACTURAR DE NUEVO"),
                                kMensajeDelSistema, Answer::No)) {
        interaction().tell(pending, kMensajeDelSistema);
        return Doubt::Pending;
    }
    // Starts false so that an error during the work leaves the doubt Pending.
    bool cleared = false;
    recording([&] {
        cleared = print::clearFactaForReprint(setup_, held, mapper_, ui_, log_, options_.lockWait);
    });
    return cleared ? Doubt::Settled : Doubt::Pending;
}

void frm_facta::cerrar() {
    if (busy_)
        return;
    close();
}

// The window's own close control does not pass through Command2 or cerrar(), so busy_ is tested
// here as well. The work in progress uses setup_ and ui_, which must not go away under it.
void frm_facta::closeEvent(QCloseEvent* e) {
    if (busy_) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
    emit ended();
}

}  // namespace korvex::engine::forms
