#pragma once
// `cerostock` ("Puesta a Cero Stock"): after the authorised operator's code
// and password, the backup copy of STOCK and the zeroing, under one file
// lock of STOCK (stock/core/zeroing.h). The operator's setting comes from
// `korvex --zeroing-setup`; without it nobody zeroes. Closes after a zeroing;
// a refused check or a backup that could not be made leaves it open.
#include <QWidget>
#include <filesystem>

class QLineEdit;

namespace korvex::forms {
class KorvexBar;
class TextBox;
}  // namespace korvex::forms

namespace korvex::stock::forms {

class cerostock : public QWidget {
    Q_OBJECT
  public:
    // `settings`: the operator's setting file; by default kZeroingSettingsPath.
    explicit cerostock(QWidget* parent = nullptr);
    cerostock(std::filesystem::path settings, QWidget* parent = nullptr);

    korvex::forms::TextBox* usuario() const { return usuario_; }
    QLineEdit* nombre() const { return nombre_; }
    QLineEdit* password() const { return password_; }
    korvex::forms::KorvexBar* bar() const { return bar_; }

    // Command2.
    void run();

  private:
    void checkCode();
    std::filesystem::path settings_;
    korvex::forms::TextBox* usuario_;
    QLineEdit* nombre_;
    QLineEdit* password_;
    korvex::forms::KorvexBar* bar_;
};

}  // namespace korvex::stock::forms
