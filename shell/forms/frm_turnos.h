#pragma once
// `frm_turnos` ("Configuracion de Turnos"): the repair tool of the one
// TURNOS row. Opens behind the login and right 1; "Actualiza" writes the
// cash number, cash date, operator, date mode and movement type under the
// row's lock and never the reference code and line.
#include <QWidget>
#include <optional>

#include "platform/table/table.h"

class QPushButton;

namespace korvex::forms {
class TextBox;
class DateBox;
}  // namespace korvex::forms

namespace korvex::shell::forms {

inline const QString kTurnosLockRetry =
    QStringLiteral("INTENTANDO GRABAR...TURNOS.DBF ....Presione « ENTER »");
inline const QString kTurnosNotWritten =
    QStringLiteral("TURNOS.DBF está en uso en otro puesto: no se grabó el turno.");
inline const QString kTurnosHasNoRow =
    QStringLiteral("TURNOS.DBF no tiene filas: no se grabó el turno.");
inline const QString kTurnosBadDate =
    QStringLiteral("La Fecha del Turno ingresada no existe: no se grabó el turno.");

class frm_turnos : public QWidget {
    Q_OBJECT
  public:
    // Runs the login; with right 1 opens TURNOS along the default folder and
    // the legacy data folder (TableError when it cannot) and shows its row.
    explicit frm_turnos(QWidget* parent = nullptr);

    korvex::forms::TextBox* codigo() const { return turcod_; }
    korvex::forms::TextBox* linea() const { return turren_; }
    korvex::forms::TextBox* numero() const { return turnro_; }
    korvex::forms::DateBox* fecha() const { return turfec_; }
    korvex::forms::TextBox* operador() const { return turope_; }
    korvex::forms::TextBox* pideFecha() const { return tursino_; }
    korvex::forms::TextBox* tipoMovim() const { return turmov_; }
    QPushButton* actualiza() const { return actualiza_; }
    QPushButton* salir() const { return salir_; }

  protected:
    // Each showing and each activation tests the login again, as the rights
    // may have changed under another form's login meanwhile.
    bool event(QEvent* e) override;

  private:
    void checkRights();
    void update();

    std::optional<table::Table> turnos_;
    bool checkQueued_ = false;
    korvex::forms::TextBox* turcod_;
    korvex::forms::TextBox* turren_;
    korvex::forms::TextBox* turnro_;
    korvex::forms::DateBox* turfec_;
    korvex::forms::TextBox* turope_;
    korvex::forms::TextBox* tursino_;
    korvex::forms::TextBox* turmov_;
    QPushButton* actualiza_;
    QPushButton* salir_;
};

}  // namespace korvex::shell::forms
