#pragma once
// `frm_registradora` ("Vodedevareze RE"): the Epson printer as a cash
// register. Seven amounts, one per class of sale, printed as a ticket to a
// final consumer or as a class-B credit note against "N.Ticket", then
// recorded as one DIARIO header (registradora.h). The port and point are
// the first conffis row's of the data folder, the shift is TURNOS's as the
// form opened. After any failure the boxes keep their amounts.
#include <QWidget>
#include <array>
#include <string>

#include "accounts/core/shift.h"
#include "invoicing/core/printing/registradora.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvex::invoicing::forms {

class frm_registradora : public QWidget {
    Q_OBJECT
  public:
    explicit frm_registradora(QWidget* parent = nullptr);

    QLineEdit* bucket(std::size_t i) const { return buckets_[i]; }  // 0 to 6
    QLineEdit* total() const { return total_; }
    QRadioButton* ticketMode() const { return ticket_; }
    QRadioButton* creditMode() const { return credit_; }
    QLineEdit* ticketNumber() const { return number_; }
    QPushButton* aceptar() const { return aceptar_; }
    QPushButton* cerrar() const { return cerrar_; }
    QLabel* printingLine() const { return printing_; }

    // Leaving "TOTAL": the sum of the seven buckets.
    void leaveTotal();
    // What the boxes hold.
    printing::RegisterEntry entry() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void accept();
    void setMode(printing::RegisterMode m);
    void clearAmounts();
    // A box holding `box` (0 to 6 a bucket, 7 "TOTAL").
    QLineEdit* boxAt(int box) const;

    printing::RegisterSetup setup_;
    accounts::Shift shift_;
    std::array<QLineEdit*, printing::kBucketCount> buckets_{};
    QLineEdit* total_;
    QRadioButton* ticket_;
    QRadioButton* credit_;
    QLineEdit* number_;
    QPushButton* aceptar_;
    QPushButton* cerrar_;
    QLabel* printing_;
};

}  // namespace korvex::invoicing::forms
