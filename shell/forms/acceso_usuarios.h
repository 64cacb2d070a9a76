#pragma once
// The login dialogs `acceso_usuarios` and `iacceso_usuarios` ("Acceso de
// Usuarios"): a seller code, the seller's name, a password. Their result is
// the login in the public variables (`voy`, `wprog1`..`wprog25`, and for
// `acceso_usuarios` `wvende`); the stored password never leaves the dialog
// and is wiped by the comparison, and the typed one is wiped out of the box
// as it is read.
#include <QDialog>
#include <optional>

#include "platform/table/table.h"
#include "shell/core/login.h"

class QCloseEvent;
class QLineEdit;

namespace korvex::forms {
class TextBox;
}

namespace korvex::shell::forms {

class acceso_usuarios : public QDialog {
    Q_OBJECT
  public:
    // Clears the login, then opens VENDE with VEN1 along the default folder
    // and the legacy data folder; TableError when it cannot be opened.
    explicit acceso_usuarios(QWidget* parent = nullptr);

    korvex::forms::TextBox* codigo() const { return code_; }
    QLineEdit* nombre() const { return name_; }
    korvex::forms::TextBox* clave() const { return password_; }

  protected:
    acceso_usuarios(LoginDialog dialog, QWidget* parent);
    // Left only through the password box: Esc and the window's close do
    // nothing.
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;

  private:
    void build();
    void leaveCode();
    void leavePassword();

    LoginDialog dialog_;
    LoginCheck check_;
    std::optional<table::Table> vende_;
    bool done_ = false;
    korvex::forms::TextBox* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    korvex::forms::TextBox* password_ = nullptr;
};

// The variant opened by the "Estado" close: rights 1 to 13 and 22 only,
// `wvende` untouched, its own messages for an unknown code.
class iacceso_usuarios : public acceso_usuarios {
    Q_OBJECT
  public:
    explicit iacceso_usuarios(QWidget* parent = nullptr);
};

}  // namespace korvex::shell::forms
