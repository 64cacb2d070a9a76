#pragma once
// `frm_se408` ("Reporte Memoria Fiscal por Fecha"): the printer prints its
// fiscal memory for a range of dates, on an Epson through epsonlink or on a
// Hasar 715 through hasarlink7, on the port of the first conffis row of the
// data folder whatever its mark. One run per opening. "Terminado" is said
// only when the printer accepted the report.
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;

namespace korvex::forms {
class DateBox;
class KorvexBar;
}  // namespace korvex::forms

namespace korvex::invoicing::forms {

class frm_se408 : public QWidget {
    Q_OBJECT
  public:
    explicit frm_se408(QWidget* parent = nullptr);

    korvex::forms::DateBox* Text1() const { return text1_; }  // Fecha Desde
    korvex::forms::DateBox* Text2() const { return text2_; }  // Fecha Hasta
    QLineEdit* Text3() const { return text3_; }               // <E>pson / <H>asar
    korvex::forms::KorvexBar* bar() const { return bar_; }
    const std::string& port() const { return port_; }
    QLabel* printingLine() const { return printing_; }

  private:
    void run();
    std::string port_;
    korvex::forms::DateBox* text1_;
    korvex::forms::DateBox* text2_;
    QLineEdit* text3_;
    korvex::forms::KorvexBar* bar_;
    QLabel* printing_;
};

}  // namespace korvex::invoicing::forms
