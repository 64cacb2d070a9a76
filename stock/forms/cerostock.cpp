/*
 * Shows the form that starts the zeroing and turns its outcome into messages. Leaving the code box
 * runs checkCode, which only shows the operator's name or a refusal. Authority is decided anew in
 * run(), from the setting file and both boxes, whatever checkCode showed before. run() then opens
 * STOCK, passes it to zeroWithBackup and speaks to the operator once the table is closed again.
 */
#include "stock/forms/cerostock.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "shell/core/secret.h"
#include "stock/core/tables.h"
#include "stock/core/zeroing.h"
#include "stock/core/zeroing_operator.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::kMensajeDelSistema;
using korvex::forms::kMensajesDelSistema;

namespace {

const QString kNotAuthorised = QStringLiteral("OPERADOR NO AUTORIZADO");
// run() shows this same text for a missing setting, a wrong code and a wrong password; only the
// missing setting is told apart, in the log.
const QString kNotAuthorisedForThis = QStringLiteral("OPERADOR NO AUTORIZADO A HACER ESTE TRABAJO");

// The file is read again at each check, so a setting written while the form is open counts from
// the next one.
std::optional<ZeroingOperator> setting(const std::filesystem::path& file) {
    return readZeroingOperator(file);
}

// Wipes the box's text: the typed password outlives no run.
void wipeBox(QLineEdit* box) {
    box->setText(QString(box->text().size(), QLatin1Char(' ')));
    box->clear();
}

}  // namespace

// Only the default path goes through map(); a path given to the other constructor is used as it
// is.
cerostock::cerostock(QWidget* parent) : cerostock(os::paths().map(kZeroingSettingsPath), parent) {}

cerostock::cerostock(std::filesystem::path settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("cerostock"));
    setWindowTitle(QStringLiteral("Puesta a Cero Stock"));
    korvex::forms::degrades(this);
    auto* layout = new QFormLayout(this);
    usuario_ = new korvex::forms::TextBox(this);
    usuario_->setObjectName(QStringLiteral("usuario"));
    // The same limits as in makeZeroingOperator: 2 for the code and, below, 15 for the name.
    usuario_->setMaxLength(2);
    usuario_->setUpperCase(true);
    nombre_ = new QLineEdit(this);
    nombre_->setObjectName(QStringLiteral("nombre"));
    nombre_->setMaxLength(15);
    nombre_->setReadOnly(true);
    // Without focus the name is passed over by Tab, which goes from the code straight to the
    // password.
    nombre_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout;
    row->addWidget(usuario_);
    row->addWidget(nombre_);
    layout->addRow(QStringLiteral("Usuario"), row);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Password"), password_);
    bar_ = new korvex::forms::KorvexBar(this);
    layout->addRow(bar_);
    bar_->setCommand2Action([this] { run(); });
    // `this` as the context ends the connection with the form, so the lambda does not run on a
    // destroyed one.
    connect(usuario_, &korvex::forms::TextBox::left, this, [this] { checkCode(); });
}

void cerostock::checkCode() {
    // Reading the setting throws ZeroingSettingsError when the file is damaged, so it happens
    // inside guarded().
    guarded("cerostock.usuario.Valid", [&] {
        std::optional<ZeroingOperator> op = setting(settings_);
        if (op && codeMatches(*op, usuario_->text().toStdString())) {
            nombre_->setText(QString::fromStdString(op->name));
            return;
        }
        // Reached for a missing setting as well as a wrong code. The name from an earlier match
        // must not stay beside a code that does not match.
        nombre_->clear();
        interaction().tell(kNotAuthorised, kMensajesDelSistema);
    });
}

void cerostock::run() {
    // Declared outside the lambda because a return in there leaves only the lambda; the close() at
    // the end still has to know whether rows were changed.
    bool zeroed = false;
    guarded("cerostock.korvex.Command2", [&] {
        shell::Secret typed(password_->text().toStdString());
        // The box is emptied before anything is checked, so after a refusal the password has to be
        // typed again.
        wipeBox(password_);
        std::optional<ZeroingOperator> op = setting(settings_);
        if (!op) {
            sysErrReporter().log("cerostock", 0,
                                 "no zeroing operator is set (korvex --zeroing-setup)");
            interaction().tell(kNotAuthorisedForThis, kMensajesDelSistema);
            return;
        }
        if (!codeMatches(*op, usuario_->text().toStdString()) || !passwordMatches(*op, typed)) {
            interaction().tell(kNotAuthorisedForThis, kMensajesDelSistema);
            return;
        }
        // Not needed after the check, and the wait for the lock below can last as long as the
        // prompt stands.
        typed.clear();
        // Opened only after both checks passed, so a refused operator does not touch the table.
        table::Table stock = table::Table::open(dataTable(tables::stock().name), tables::stock());
        // Rule 1 of zeroing.h: every message waits until the lock is let go.
        ZeroingRun r = zeroWithBackup(stock, localWorkFolder(),
                                      lockPrompt(QStringLiteral("STOCK EN USO")), sysErrReporter());
        // Closed before the messages, which may stay on screen for a long time.
        stock.close();
        switch (r.outcome) {
            case ZeroingRun::Outcome::NotLocked:
                return;  // Esc at the prompt: nothing changed
            case ZeroingRun::Outcome::BackupFailed:
                interaction().tell(QString::fromStdString(r.message), kMensajesDelSistema,
                                   Icon::Warning);
                return;
            case ZeroingRun::Outcome::Zeroed:
                break;
        }
        // Set before the first message, so the early return for skipped rows also ends in close().
        zeroed = true;
        // Shown after an incomplete zeroing too: the backup was compared with STOCK before the
        // first row changed.
        interaction().tell(QStringLiteral("COPIA REALIZADA :") +
                               QString::fromStdString(r.backup.filename().string()),
                           QString());
        if (r.skipped > 0) {
            // Not all zeroed: no message says it was.
            interaction().tell(QString::fromStdString(r.message), kMensajesDelSistema,
                               Icon::Warning);
            return;
        }
        // These last three messages appear only when no row was skipped.
        interaction().tell(QStringLiteral("stock movido para CONTROL POSTERIOR"),
                           kMensajeDelSistema);
        interaction().tell(QStringLiteral("puesta en CERO STOCK - Cerrado y Fraccionado"),
                           kMensajesDelSistema);
        interaction().tell(QStringLiteral("MOVIMIENTO DE STOCK REALIZADO"), kMensajesDelSistema,
                           Icon::Information);
    });
    // A second run would keep zeros as the counted stock.
    if (zeroed)
        close();
}

}  // namespace korvex::stock::forms
