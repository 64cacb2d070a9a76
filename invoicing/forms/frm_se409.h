#pragma once
// `frm_se409` ("Reporte Memoria Fiscal por Z"): the printer prints its
// fiscal memory for a range of daily closings, on an Epson through
// epsonlink or on a Hasar 715 through hasarlink7, on the port of the first
// conffis row. One run per opening. "Terminado" is said only when the
// printer accepted the report.
#include <QWidget>
#include <string>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace korvex::forms {
class KorvexBar;
}

namespace korvex::invoicing::forms {

class frm_se409 : public QWidget {
    Q_OBJECT
  public:
    explicit frm_se409(QWidget* parent = nullptr);

    QDoubleSpinBox* desde() const { return desde_; }
    QDoubleSpinBox* hasta() const { return hasta_; }
    QLineEdit* letra() const { return letra_; }
    korvex::forms::KorvexBar* bar() const { return bar_; }
    const std::string& port() const { return port_; }
    QLabel* printingLine() const { return printing_; }

  private:
    void run();
    std::string port_;
    QDoubleSpinBox* desde_;
    QDoubleSpinBox* hasta_;
    QLineEdit* letra_;
    korvex::forms::KorvexBar* bar_;
    QLabel* printing_;
};

}  // namespace korvex::invoicing::forms
