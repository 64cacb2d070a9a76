#pragma once
// `frm_cierres_epson` ("Cierres Fiscales - IMPRESORAS EPSON"): the X and Z
// closings, the cancel of a document left open and cash drawer 1, one
// command per opening of the form, on the port of the first conffis row.
// "Terminado" is said only when the printer accepted the command; otherwise
// the status report and a failure message.
#include <QWidget>
#include <string>

#include "invoicing/core/printing/service_command.h"

class QLabel;
class QPushButton;

namespace korvex::invoicing::forms {

class frm_cierres_epson : public QWidget {
    Q_OBJECT
  public:
    // Reads the port of the first conffis row; TableError when the table
    // cannot be read.
    explicit frm_cierres_epson(QWidget* parent = nullptr);

    QPushButton* cierreX() const { return buttons_[0]; }
    QPushButton* cierreZ() const { return buttons_[1]; }
    QPushButton* cancela() const { return buttons_[2]; }
    QPushButton* cajon1() const { return buttons_[3]; }
    QPushButton* cerrar() const { return cerrar_; }
    const std::string& port() const { return port_; }
    QLabel* printingLine() const { return printing_; }

  private:
    void run(printing::Closing c, const char* control);
    std::string port_;
    QPushButton* buttons_[4];
    QPushButton* cerrar_;
    QLabel* printing_;
};

}  // namespace korvex::invoicing::forms
