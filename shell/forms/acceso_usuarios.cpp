#include "shell/forms/acceso_usuarios.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QStyle>

#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "shell/core/folders.h"
#include "shell/core/tables.h"
#include "shell/forms/login_gate.h"

namespace korvex::shell::forms {

using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::publicVariables;
using korvex::forms::TextBox;

namespace {

// Each typed character of the password shows as "*".
class AsteriskStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QString fromBytes(std::string_view cp1252) {
    return QString::fromStdString(os::cp1252ToUtf8(cp1252));
}

void wipeText(QString& s) {
    // Only once the box let go of its buffer is `s` its sole owner; data()
    // then writes into that very buffer rather than a copy.
    if (!s.isEmpty()) {
        volatile QChar* p = s.data();
        for (qsizetype i = 0; i < s.size(); ++i)
            const_cast<QChar&>(p[i]) = QChar(u'\0');
    }
    s.clear();
}

void wipeBytes(QByteArray& b) {
    if (!b.isEmpty()) {
        volatile char* p = b.data();
        for (qsizetype i = 0; i < b.size(); ++i)
            p[i] = '\0';
    }
    b.clear();
}

// Takes the password out of the box, leaving it empty, and returns it in
// the table's code page. `storable` is false when it holds a character that
// code page has not, so that it can match no stored password.
Secret takePassword(QLineEdit* box, bool* storable) {
    QString typed = box->text();
    box->setText(QString());  // drops the box's text and its undo history
    QByteArray utf8 = typed.toUtf8();
    wipeText(typed);
    const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    std::string bytes = os::utf8ToCp1252(view);
    std::string back = os::cp1252ToUtf8(bytes);
    *storable = back == view;
    wipe(back);
    wipeBytes(utf8);
    Secret secret(bytes);
    wipe(bytes);
    return secret;
}

}  // namespace

acceso_usuarios::acceso_usuarios(QWidget* parent)
    : acceso_usuarios(LoginDialog::AccesoUsuarios, parent) {}

iacceso_usuarios::iacceso_usuarios(QWidget* parent)
    : acceso_usuarios(LoginDialog::IAccesoUsuarios, parent) {}

acceso_usuarios::acceso_usuarios(LoginDialog dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog), check_(dialog) {
    // Until the password box is left the login is refused: a dialog that
    // fails to open leaves no earlier seller's rights behind.
    publicVariables().setLogin(false, publicVariables().wvende(), {});
    if (dialog == LoginDialog::AccesoUsuarios) {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        korvex::forms::degrades(this);
    }
    // iacceso_usuarios shows the window box; closeEvent keeps it from closing.
    setWindowTitle(QStringLiteral("Acceso de Usuarios"));
    setModal(true);
    vende_.emplace(
        table::Table::open(requireTable("VENDE", loginFolders(), os::paths()), tables::vende()));
    build();
}

void acceso_usuarios::build() {
    auto* grid = new QGridLayout(this);
    auto* padlock = new QLabel(this);
    padlock->setObjectName(QStringLiteral("Image1"));
    padlock->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    grid->addWidget(padlock, 0, 0, 3, 1);

    code_ = new TextBox(this);
    code_->setObjectName(QStringLiteral("Text1"));
    code_->setMaxLength(2);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Text2"));
    name_->setReadOnly(true);
    name_->setFocusPolicy(Qt::NoFocus);
    password_ = new TextBox(this);
    password_->setObjectName(QStringLiteral("Text3"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setContextMenuPolicy(Qt::NoContextMenu);
    password_->setDragEnabled(false);
    auto* asterisks = new AsteriskStyle;
    asterisks->setParent(password_);
    password_->setStyle(asterisks);
    const int width =
        vende_->fields()[static_cast<std::size_t>(vende_->fieldIndex("PASSW"))].def.length;
    password_->setMaxLength(width);

    grid->addWidget(new QLabel(QStringLiteral("Vendedor"), this), 0, 1);
    grid->addWidget(code_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Nombre"), this), 1, 1);
    grid->addWidget(name_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Clave"), this), 2, 1);
    grid->addWidget(password_, 2, 2);

    const char* where =
        dialog_ == LoginDialog::AccesoUsuarios ? "acceso_usuarios" : "iacceso_usuarios";
    connect(code_, &TextBox::left, this, [this, where] {
        korvex::forms::guarded(std::string(where) + ".Text1", [this] { leaveCode(); });
    });
    connect(password_, &TextBox::left, this, [this, where] {
        korvex::forms::guarded(std::string(where) + ".Text3", [this] { leavePassword(); });
    });
    code_->setFocus();
}

void acceso_usuarios::leaveCode() {
    if (done_)
        return;
    name_->clear();
    const std::string typed = os::utf8ToCp1252(code_->text().toStdString());
    CodeStep step = check_.leaveCode(*vende_, typed);
    if (dialog_ == LoginDialog::AccesoUsuarios)
        publicVariables().setText("wvende", os::cp1252ToUtf8(check_.wvende()));
    if (step.found)
        name_->setText(fromBytes(step.vennom));
    if (step.message)
        interaction().tell(
            QString::fromUtf8(step.message->data(), static_cast<qsizetype>(step.message->size())),
            kMensajesDelSistema);
}

void acceso_usuarios::leavePassword() {
    if (done_)
        return;
    done_ = true;
    // Whatever happens below, the dialog closes with the login decided.
    struct CloseAfter {
        acceso_usuarios* d;
        ~CloseAfter() { d->accept(); }
    } closeAfter{this};
    bool storable = true;
    Secret typed = takePassword(password_, &storable);
    LoginOutcome out = check_.leavePassword(typed, storable);
    vende_.reset();
    const std::string seller = dialog_ == LoginDialog::AccesoUsuarios
                                   ? os::cp1252ToUtf8(check_.wvende())
                                   : publicVariables().wvende();
    publicVariables().setLogin(out.granted, seller, out.rights);
    if (out.message)
        interaction().tell(
            QString::fromUtf8(out.message->data(), static_cast<qsizetype>(out.message->size())),
            kMensajesDelSistema);
}

void acceso_usuarios::closeEvent(QCloseEvent* e) {
    if (done_)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

}  // namespace korvex::shell::forms
