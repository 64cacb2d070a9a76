#pragma once
// "Ingreso de Comprobantes - Ingreso IVA COMPRAS": one supplier voucher at a
// time into CTAPRO, moving the supplier's balance (rules in
// purchasing/core/supplier_vouchers.h). Modal, without a close box; "Cerrar"
// is the way out.
#include <QDialog>
#include <optional>

#include "platform/table/decimal.h"
#include "platform/table/table.h"

class QPushButton;

namespace korvex::forms {
class DateBox;
class TextBox;
}  // namespace korvex::forms

namespace korvex::purchasing::forms {

class frm_pro08 : public QDialog {
    Q_OBJECT
  public:
    explicit frm_pro08(QWidget* parent = nullptr);
    ~frm_pro08() override;

    // The boxes, by what they hold.
    korvex::forms::TextBox* procod() const { return procod_; }
    korvex::forms::TextBox* proraz() const { return proraz_; }
    korvex::forms::TextBox* tipo() const { return tipo_; }
    korvex::forms::TextBox* descrip() const { return descrip_; }
    korvex::forms::DateBox* fecha() const { return fecha_; }
    korvex::forms::TextBox* point() const { return point_; }
    korvex::forms::TextBox* number() const { return number_; }
    korvex::forms::TextBox* period() const { return period_; }
    korvex::forms::TextBox* total() const { return total_; }
    // 0 "Total Gravado" .. 6 "D.G.R."
    korvex::forms::TextBox* part(int i) const { return parts_[i]; }
    korvex::forms::TextBox* sum() const { return sum_; }
    QPushButton* proveedorButton() const { return proveedor_; }
    QPushButton* tipoButton() const { return tipoCpbt_; }
    QPushButton* aceptar() const { return aceptar_; }
    QPushButton* cerrar() const { return cerrar_; }
    // The multiplier kept from the last type chosen.
    table::Decimal multiplier() const { return multiplier_; }

  protected:
    void reject() override;

  private:
    void leo_tablas();
    void puesta_cero();
    void chooseSupplier();
    void chooseType();
    void accept_();
    void refreshSum();

    std::optional<table::Table> ctapro_;
    korvex::forms::TextBox *procod_, *proraz_, *tipo_, *descrip_, *point_, *number_, *period_,
        *total_, *parts_[7], *sum_;
    korvex::forms::DateBox* fecha_;
    QPushButton *proveedor_, *tipoCpbt_, *aceptar_, *cerrar_;
    table::Decimal multiplier_;
};

}  // namespace korvex::purchasing::forms
