#pragma once
// `frm_base01` ("Errores en Control de Tablas"): the window the table check
// opens for each table that did not open, with the error number and the
// table's file name. Not modal: the check goes on while it is open.
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace korvex::shell::forms {

class frm_base01 : public QWidget {
    Q_OBJECT
  public:
    frm_base01(long errorNumber, const QString& tableFile, QWidget* parent = nullptr);

    QLineEdit* numero() const { return number_; }
    QLineEdit* tabla() const { return table_; }
    QPushButton* cerrar() const { return cerrar_; }

  private:
    QLineEdit* number_;
    QLineEdit* table_;
    QPushButton* cerrar_;
};

}  // namespace korvex::shell::forms
