#pragma once
// `caj_carcajas` ("Cambio de Caja"): replaces the open cash of the one TURNOS
// row by the next one. Behind the login and right 22; the new number is
// tested against the current cash when the operator leaves its box, and the
// write under the row's lock tests it again against the row as it is then,
// so two workstations changing the cash from one reading cannot both pass.
// The window has no close box: "Cerrar", "Aceptar" or a closing message
// ends it.
#include <QWidget>
#include <optional>

#include "accounts/core/shift.h"
#include "platform/table/table.h"

class QComboBox;
class QPushButton;

namespace korvex::forms {
class DateBox;
class TextBox;
}  // namespace korvex::forms

namespace korvex::accounts::forms {

inline const QString kNoSeModifica = QStringLiteral("No Se Modifica el Número de Caja");
inline const QString kNumeroMayor = QStringLiteral("DEBE INGRESAR UN NUMERO DE CAJA MAYOR...");
inline const QString kFechaMayor = QStringLiteral("LA FECHA DE CAJA DEBE SER MAYOR ó IGUAL");

class caj_carcajas : public QWidget {
    Q_OBJECT
  public:
    // The menu's factory: runs the login; without right 22 the gate tells
    // "SIN AUTORIZACION DE ACCESO" and nothing opens (null).
    static QWidget* open(QWidget* mainWindow);

    // Opens TURNOS (the default folder, then the legacy data folder, as the
    // shift editor does; TableError when it is in neither) and shows its row.
    explicit caj_carcajas(QWidget* parent = nullptr);

    korvex::forms::DateBox* fechaActual() const { return curFec_; }
    korvex::forms::TextBox* cajaActual() const { return curNro_; }
    korvex::forms::TextBox* operadorActual() const { return curOpe_; }
    QComboBox* nuevo() const { return choice_; }  // "SI" / "NO", nothing chosen
    korvex::forms::DateBox* fecha() const { return newFec_; }
    korvex::forms::TextBox* caja() const { return newNro_; }
    korvex::forms::TextBox* operador() const { return newOpe_; }
    QPushButton* aceptar() const { return aceptar_; }
    QPushButton* cerrar() const { return cerrar_; }

    // What leaving the choice does (the focus moving away from it calls it).
    void choiceLeft();
    // What leaving the new number box does (its `left` signal calls it).
    void numberLeft();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showCurrent();
    void refuseNumber(const QString& why);
    void accept();
    void finish();

    std::optional<table::Table> turnos_;
    Shift current_;  // the row as read when the form opened, or again under the lock
    bool closing_ = false;
    korvex::forms::DateBox* curFec_;
    korvex::forms::TextBox* curNro_;
    korvex::forms::TextBox* curOpe_;
    QComboBox* choice_;
    korvex::forms::DateBox* newFec_;
    korvex::forms::TextBox* newNro_;
    korvex::forms::TextBox* newOpe_;
    QPushButton* aceptar_;
    QPushButton* cerrar_;
};

}  // namespace korvex::accounts::forms
