#pragma once
// "DDJJ - RENTAS": the provincial withholding return of a date range, into
// RENTA1 and the file \oldsys\DDJJRENT.TXT (rules in
// purchasing/core/withholding_return.h).
#include <QWidget>

class QPushButton;

namespace korvex::forms {
class fed_feh;
class TextBox;
}  // namespace korvex::forms

namespace korvex::purchasing::forms {

class frm_prorenta : public QWidget {
    Q_OBJECT
  public:
    explicit frm_prorenta(QWidget* parent = nullptr);

    korvex::forms::fed_feh* dates() const { return dates_; }
    korvex::forms::TextBox* periodo() const { return periodo_; }
    QPushButton* generar() const { return generar_; }
    QPushButton* salir() const { return salir_; }
    QPushButton* configuracion() const { return configuracion_; }

  private:
    void run();
    korvex::forms::fed_feh* dates_;
    korvex::forms::TextBox* periodo_;
    QPushButton *generar_, *salir_, *configuracion_;
};

}  // namespace korvex::purchasing::forms
