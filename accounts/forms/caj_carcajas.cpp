/*
 * Lets an operator replace the open cash with the next one, step by step. The current row is shown
 * on one side, and the boxes for the new cash stay disabled until the choice is left with "SI".
 * Leaving the number box tests the entry early against the row as read; a refusal sends the focus
 * back to the choice, and leaving that again reopens the boxes. Accepting asks for confirmation,
 * checks the entries and lets changeCash() decide under the row lock. Every way out goes through
 * finish(), whose closing_ flag silences the handlers that late focus changes would still start.
 */
#include "accounts/forms/caj_carcajas.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/core/shift_edit.h"
#include "accounts/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/forms/public_variables.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/table/value.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/frm_turnos.h"
#include "shell/forms/login_gate.h"

namespace korvex::accounts::forms {

using korvex::forms::Answer;
using korvex::forms::DateBox;
using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::TextBox;

namespace {

// Trims the padding of the fixed-width field, so that the box shows only the characters in use.
QString shown(const std::string& cp1252) {
    return QString::fromStdString(os::cp1252ToUtf8(table::trimRight(cp1252)));
}

// Gives the text as typed, in code page 1252 but without padding or trimming.
std::string stored(const TextBox* box) {
    return os::utf8ToCp1252(box->text().toStdString());
}

// An entry made of spaces only counts as missing, just like an empty one.
bool blank(const std::string& s) {
    return table::trim(s).empty();
}

// Needs both a granted login and right 22, read from the shared variables at the moment of the
// call.
bool rightStillHeld() {
    const korvex::forms::PublicVariables& v = korvex::forms::publicVariables();
    return v.loginGranted() && v.right(22);
}

}  // namespace

// Gives null when the gate refuses. The form is created without a parent, so mainWindow serves the
// gate only and doesn't own the result.
QWidget* caj_carcajas::open(QWidget* mainWindow) {
    if (!shell::forms::passGate("caj_carcajas", mainWindow))
        return nullptr;
    return new caj_carcajas;
}

caj_carcajas::caj_carcajas(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("caj_carcajas"));
    setWindowTitle(QStringLiteral("Cambio de Caja"));
    korvex::forms::degrades(this);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Each box takes two grid columns, its label and then itself. Starting at column 0 for the
    // current cash and at column 2 for the new one puts the two side by side, row by row.
    auto labelled = [&](int row, int column, const QString& label, QWidget* box, const char* name) {
        box->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(label, this), row, column);
        grid->addWidget(box, row, column + 1);
    };
    labelled(0, 0, QStringLiteral("Fecha"), curFec_ = new DateBox(this), "Text1");
    labelled(1, 0, QStringLiteral("Nro Caja"), curNro_ = new TextBox(this), "Text2");
    labelled(2, 0, QStringLiteral("Operador"), curOpe_ = new TextBox(this), "Text3");
    // The casts give the braced list one common element type; the loop wouldn't compile with the
    // mixed box classes.
    for (QLineEdit* box : {static_cast<QLineEdit*>(curFec_), static_cast<QLineEdit*>(curNro_),
                           static_cast<QLineEdit*>(curOpe_)}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    choice_ = new QComboBox(this);
    choice_->addItem(QStringLiteral("SI"));
    choice_->addItem(QStringLiteral("NO"));
    // Undoes the selection Qt makes when the first item is added. "SI" must be a deliberate
    // choice, since an empty one ends the form like "NO".
    choice_->setCurrentIndex(-1);
    labelled(3, 0, QStringLiteral("Ingresa Nuevo Nro de Caja (S/N)"), choice_, "Combo1");
    labelled(0, 2, QStringLiteral("Fecha"), newFec_ = new DateBox(this), "Text4");
    labelled(1, 2, QStringLiteral("Nro Caja"), newNro_ = new TextBox(this), "Text5");
    labelled(2, 2, QStringLiteral("Operador"), newOpe_ = new TextBox(this), "Text6");
    newNro_->setMaxLength(2);
    newOpe_->setMaxLength(2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    aceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addStretch(1);
    buttons->addWidget(aceptar_);
    buttons->addWidget(cerrar_);
    layout->addLayout(buttons);
    // The new cash can't be entered yet; choiceLeft() enables these four once "SI" is confirmed.
    for (QWidget* w : {static_cast<QWidget*>(newFec_), static_cast<QWidget*>(newNro_),
                       static_cast<QWidget*>(newOpe_), static_cast<QWidget*>(aceptar_)})
        w->setEnabled(false);

    choice_->installEventFilter(this);
    connect(newNro_, &TextBox::left, this,
            [this] { guarded("caj_carcajas.Text5.LostFocus", [this] { numberLeft(); }); });
    connect(aceptar_, &QPushButton::clicked, this,
            [this] { guarded("caj_carcajas.Aceptar", [this] { accept(); }); });
    connect(cerrar_, &QPushButton::clicked, this, [this] { finish(); });

    const std::filesystem::path file =
        shell::requireTable("TURNOS", shell::forms::loginFolders(), os::paths());
    // The table stays open in turnos_ for the later write, while the row shown comes from
    // leoturnos() on the same path. Both must use this one file, or the form would compare against
    // one row and write another.
    turnos_.emplace(table::Table::open(file, tables::turnos()));
    current_ = leoturnos(file);
    showCurrent();
    choice_->setFocus();
}

void caj_carcajas::showCurrent() {
    curFec_->setDate(report::Date{current_.turfec});
    curNro_->setText(shown(current_.turnro));
    curOpe_->setText(shown(current_.turope));
}

bool caj_carcajas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == choice_ && event->type() == QEvent::FocusOut && !closing_) {
        // A message box, the list's own pop-up or another window coming up
        // is not leaving the choice.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason)
            guarded("caj_carcajas.Combo1.LostFocus", [this] { choiceLeft(); });
    }
    // The event is passed on in all cases, so the combo box still handles its own loss of focus
    // after the form has reacted.
    return QWidget::eventFilter(watched, event);
}

// The right is tested before the answer, so an operator who lost it is turned away even when
// choosing "NO". Anything but "SI", including no choice at all, says that nothing changes and ends
// the form.
void caj_carcajas::choiceLeft() {
    if (closing_)
        return;
    // The rights may have changed under another form's login meanwhile.
    if (!rightStillHeld()) {
        interaction().tell(QStringLiteral("Usuario sin Autorización"), kMensajesDelSistema);
        finish();
        return;
    }
    if (choice_->currentText() != QStringLiteral("SI")) {
        interaction().tell(kNoSeModifica, kMensajesDelSistema);
        finish();
        return;
    }
    // "N" proposes today's date and "S" empties the box for typing. With another value the date
    // box keeps what it holds.
    if (current_.tursino == "N")
        newFec_->setDate(report::Date{os::clock().now().yyyymmdd()});
    else if (current_.tursino == "S")
        newFec_->clearDate();
    for (QWidget* w : {static_cast<QWidget*>(newFec_), static_cast<QWidget*>(newNro_),
                       static_cast<QWidget*>(newOpe_), static_cast<QWidget*>(aceptar_)})
        w->setEnabled(true);
    // After the focus change under way, not inside it.
    QMetaObject::invokeMethod(
        this, [this] { newNro_->setFocus(); }, Qt::QueuedConnection);
}

// The isEnabled() test matters because refuseNumber() disables this box: a leave signalled from
// the disabled box must not bring up a second message.
void caj_carcajas::numberLeft() {
    if (closing_ || !newNro_->isEnabled())
        return;
    // Without this the comparison could use the date from before the last typing.
    newFec_->commit();
    // An early test against the row as last read. Passing it promises nothing, since changeCash()
    // applies the rule again under the lock.
    switch (
        cashOrder(current_.turnro, current_.turfec, stored(newNro_), newFec_->date().yyyymmdd)) {
        case CashOrder::Accepted:
            return;
        case CashOrder::NumberNotGreater:
            refuseNumber(kNumeroMayor);
            return;
        case CashOrder::DateNotLater:
            refuseNumber(kFechaMayor);
            return;
    }
}

// Serves the early test and the one under the lock alike. Only the number is cleared; the date and
// operator keep their text. With "SI" still selected, leaving the choice enables the boxes again.
void caj_carcajas::refuseNumber(const QString& why) {
    interaction().tell(why, kMensajesDelSistema);
    newNro_->clear();
    for (QWidget* w : {static_cast<QWidget*>(newFec_), static_cast<QWidget*>(newNro_),
                       static_cast<QWidget*>(newOpe_)})
        w->setEnabled(false);
    // "Aceptar" stays enabled and stops at the missing number.
    QMetaObject::invokeMethod(
        this, [this] { choice_->setFocus(); }, Qt::QueuedConnection);
}

// Confirmation comes first, with No as the default answer, then number, operator and date in that
// order. Each missing entry gets its own message, and the form stays open for correction.
void caj_carcajas::accept() {
    // finish() empties turnos_ before the window is really gone, so a late click has no table to
    // write to.
    if (closing_ || !turnos_)
        return;
    if (!interaction().askYesNo(QStringLiteral("¿Confirma los Datos?"), QStringLiteral("Corbelin"),
                                Answer::No))
        return;
    const std::string nro = stored(newNro_);
    const std::string ope = stored(newOpe_);
    if (blank(nro)) {
        interaction().tell(QStringLiteral("Debe Ingresar Nro de Caja"), kMensajesDelSistema);
        newNro_->setFocus();
        return;
    }
    if (blank(ope)) {
        interaction().tell(QStringLiteral("Debe Ingresar Nro de Operador"), kMensajesDelSistema);
        newOpe_->setFocus();
        return;
    }
    // Records a write that didn't happen and tells the operator. If the logging itself returns a
    // problem text, that is added below the message, so "text" becomes "text", a blank line and
    // the problem.
    auto skipped = [](const QString& text, table::ErrorCode code, const std::string& why) {
        QString problem =
            shell::forms::logSkippedWrite("caj_carcajas.Aceptar", static_cast<long>(code), why);
        interaction().tell(problem.isEmpty() ? text : text + QStringLiteral("\n\n") + problem,
                           kMensajesDelSistema, Icon::Warning);
    };
    // A date that can't be taken stops here, before the row lock is requested.
    if (!newFec_->commit()) {
        skipped(shell::forms::kTurnosBadDate, table::ErrorCode::ValueDoesNotFit,
                "TURNOS.DBF: the typed cash date does not exist; the cash was not changed");
        return;
    }
    Shift now;
    // The lock is the shift editor's: Enter retries, Esc gives up; the rule
    // is applied again to the row as it is under the lock.
    const CashChange result = changeCash(
        *turnos_, nro, newFec_->date().yyyymmdd, ope,
        korvex::forms::lockPrompt(shell::forms::kTurnosLockRetry, kMensajesDelSistema), &now);
    switch (result) {
        case CashChange::Written:
            finish();
            return;
        case CashChange::NumberNotGreater:
        case CashChange::DateNotLater:
            // Another workstation moved the cash since this form read it.
            current_ = now;
            // Shows the row as found under the lock before the refusal, so the operator sees which
            // cash the new number must follow.
            showCurrent();
            refuseNumber(result == CashChange::NumberNotGreater ? kNumeroMayor : kFechaMayor);
            return;
        // The form stays open with the entries intact, so "Aceptar" can be tried again.
        case CashChange::Refused:
            skipped(shell::forms::kTurnosNotWritten, table::ErrorCode::Locked,
                    "TURNOS.DBF row locked elsewhere: the cash was not changed");
            return;
        case CashChange::NoRow:
            skipped(shell::forms::kTurnosHasNoRow, table::ErrorCode::NotFound,
                    "TURNOS.DBF has no row: the cash was not changed");
            return;
    }
}

// Runs its steps once, however many paths call it. The flag is set first because closing moves the
// focus, and choiceLeft() and numberLeft() would otherwise act on it. The table is released at
// once, without waiting for the queued close().
void caj_carcajas::finish() {
    if (closing_)
        return;
    closing_ = true;
    turnos_.reset();
    // Not from inside the focus change or the click that led here.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

}  // namespace korvex::accounts::forms
