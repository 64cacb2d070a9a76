/*
 * Shows the first row of TURNOS behind a login and writes part of it back. The constructor builds
 * the controls, runs the login and opens the table only when right 1 is granted; otherwise turnos_
 * stays empty, which checkRights and update both take as a refusal. Showing or activating the form
 * queues a check that closes it once the right is gone. Text is held in code page 1252 in the
 * table and as Unicode in the boxes, so it is converted on the way in and on the way out.
 */
#include "shell/forms/frm_turnos.h"

#include <QEvent>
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
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/table/value.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/login_gate.h"

namespace korvex::shell::forms {

using korvex::forms::DateBox;
using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::TextBox;

namespace {

// The padding of the fixed-width field is trimmed before the text is shown; left in, it would fill
// the box up to its maximum length and leave no room to type.
QString shown(const std::string& cp1252) {
    return QString::fromStdString(os::cp1252ToUtf8(table::trimRight(cp1252)));
}

std::string stored(const TextBox* box) {
    return os::utf8ToCp1252(box->text().toStdString());
}

// The length counts bytes, and code page 1252 uses one byte per character, so it also serves as
// the character limit of a box. The field must exist in the table, as its index is used directly.
int widthOf(const table::Table& t, std::string_view field) {
    return t.fields()[static_cast<std::size_t>(t.fieldIndex(field))].def.length;
}

}  // namespace

// CustomizeWindowHint with only the title hint leaves out the usual title bar buttons, so "Salir"
// is the visible way to close the form.
frm_turnos::frm_turnos(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Configuracion de Turnos"));
    korvex::forms::degrades(this);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Each call takes the next grid row; the member pointer is assigned inside the argument, so it
    // is set before the box is placed.
    auto add = [&](const QString& label, QWidget* box, const char* name) {
        box->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    };
    add(QStringLiteral("Codigo Referencia"), turcod_ = new TextBox(this), "Text1");
    add(QStringLiteral("Linea de Referencia"), turren_ = new TextBox(this), "Text2");
    add(QStringLiteral("Número de Turno"), turnro_ = new TextBox(this), "Text3");
    add(QStringLiteral("Fecha del Turno"), turfec_ = new DateBox(this), "Text4");
    add(QStringLiteral("Número Operador"), turope_ = new TextBox(this), "Text5");
    add(QStringLiteral("Pide Fecha (Si/No)"), tursino_ = new TextBox(this), "Text6");
    add(QStringLiteral("Tipo Movim. 0X,04"), turmov_ = new TextBox(this), "Text7");
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    actualiza_ = new QPushButton(QStringLiteral("Actualiza"), this);
    salir_ = new QPushButton(QStringLiteral("Salir"), this);
    buttons->addStretch(1);
    buttons->addWidget(actualiza_);
    buttons->addWidget(salir_);
    layout->addLayout(buttons);

    connect(actualiza_, &QPushButton::clicked, this,
            [this] { guarded("frm_turnos.Actualiza", [this] { update(); }); });
    connect(salir_, &QPushButton::clicked, this, &QWidget::close);

    // The login runs after the controls exist, so a refused form is still complete and its
    // accessors return valid, empty boxes.
    runLogin(LoginDialog::AccesoUsuarios, parent);
    const korvex::forms::PublicVariables& v = korvex::forms::publicVariables();
    if (!v.loginGranted() || !v.right(1))
        return;  // nothing of the row is shown; the showing closes the form

    // Opened only past the rights test, so a refused login never touches the file. An error here
    // leaves the constructor and no form results.
    turnos_.emplace(table::Table::open(requireTable("TURNOS", loginFolders(), os::paths()),
                                       accounts::tables::turnos()));
    table::Table& t = *turnos_;
    // The cash date is missing from this list because it has a date box, which takes no width from
    // the field.
    for (auto [box, field] : {std::pair{turcod_, "TURCOD"},
                              {turren_, "TURREN"},
                              {turnro_, "TURNRO"},
                              {turope_, "TUROPE"},
                              {tursino_, "TURSINO"},
                              {turmov_, "TURMOV"}})
        box->setMaxLength(widthOf(t, field));
    // With an empty table the boxes stay blank and the form still opens; update has its own
    // message for a missing row.
    if (t.first()) {
        turcod_->setText(shown(t.getString("TURCOD")));
        turren_->setText(shown(t.getString("TURREN")));
        turnro_->setText(shown(t.getString("TURNRO")));
        turfec_->setDate(report::Date{t.getDate("TURFEC")});
        turope_->setText(shown(t.getString("TUROPE")));
        tursino_->setText(shown(t.getString("TURSINO")));
        turmov_->setText(shown(t.getString("TURMOV")));
    }
}

bool frm_turnos::event(QEvent* e) {
    // Showing a window is usually followed by its activation; the flag joins both into one queued
    // check until checkRights clears it.
    if ((e->type() == QEvent::Show || e->type() == QEvent::WindowActivate) && !checkQueued_) {
        // After the event: a form closed from inside its own showing would
        // be shown again by what follows it.
        checkQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { checkRights(); }, Qt::QueuedConnection);
    }
    return QWidget::event(e);
}

void frm_turnos::checkRights() {
    checkQueued_ = false;
    // The message below can reactivate the form as it closes and so queue another check; that one
    // finds the form hidden and stops here instead of telling the user twice.
    if (!isVisible())
        return;
    const korvex::forms::PublicVariables& v = korvex::forms::publicVariables();
    // turnos_ is tested too: a form refused at its own login has no table, so a right granted
    // later by another login does not revive it.
    if (v.loginGranted() && v.right(1) && turnos_)
        return;
    interaction().tell(QStringLiteral("Usuario sin Autorización"), kMensajesDelSistema);
    close();
}

// This hides QWidget::update(), so a repaint requested inside this class needs the qualified name.
void frm_turnos::update() {
    if (!turnos_)
        return;  // refused: the form is closing
    // Logs first and then tells the user, so that a failure to log can be added to the same
    // message.
    auto skipped = [](const QString& text, table::ErrorCode code, const std::string& why) {
        QString problem = logSkippedWrite("frm_turnos.Actualiza", static_cast<long>(code), why);
        interaction().tell(problem.isEmpty() ? text : text + QStringLiteral("\n\n") + problem,
                           kMensajesDelSistema, Icon::Warning);
    };
    // commit() has to come before date() is read, as it takes over what was typed; a date that
    // does not exist stops here with nothing written.
    if (!turfec_->commit()) {
        skipped(kTurnosBadDate, table::ErrorCode::ValueDoesNotFit,
                "TURNOS.DBF: the typed cash date does not exist; the row was not written");
        return;
    }
    // The two reference boxes are not read, so text typed there does not reach the row.
    accounts::Shift values;
    values.turnro = stored(turnro_);
    values.turfec = turfec_->date().yyyymmdd;
    values.turope = stored(turope_);
    values.tursino = stored(tursino_);
    values.turmov = stored(turmov_);
    switch (accounts::writeShiftRow(
        *turnos_, values, korvex::forms::lockPrompt(kTurnosLockRetry, kMensajesDelSistema))) {
        // Success is silent and the form stays open; the other outcomes go through skipped.
        case accounts::ShiftWrite::Written:
            break;
        case accounts::ShiftWrite::Refused:
            skipped(kTurnosNotWritten, table::ErrorCode::Locked,
                    "TURNOS.DBF row locked elsewhere: the shift row was not written");
            break;
        case accounts::ShiftWrite::NoRow:
            skipped(kTurnosHasNoRow, table::ErrorCode::NotFound,
                    "TURNOS.DBF has no row: the shift row was not written");
            break;
    }
}

}  // namespace korvex::shell::forms
