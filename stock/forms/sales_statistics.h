#pragma once
// Two of the sales statistics over MOVIM (stock/core/sales_statistics.h):
// frm_vtavende, "Estadistica Ventas p/Vendedor" (seller, laboratory and date
// ranges into TVTAVEND, layout vtavende; "Sin Datos para Analizar" when
// nothing is selected), and frm_labvendido, "Ventas x Laboratorios" (one
// laboratory picked once from LABOR in name order, its products' sales into
// `tmplab`, layout labvendi; "sin datos para listar" without a laboratory or
// sales). The public `cdla`, `nlab` and `nreg` are frm_labvendido's.
#include "platform/forms/listing_form.h"

class QLineEdit;
class QPushButton;

namespace korvex::stock::forms {

korvex::forms::ListingDeclaration frm_vtavendeListing();
korvex::forms::ListingDeclaration frm_labvendidoListing();

QWidget* open_frm_vtavende();

class frm_labvendido : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    explicit frm_labvendido(QWidget* parent = nullptr);
    QLineEdit* codigo() const { return code_; }
    QLineEdit* nombre() const { return name_; }
    QPushButton* buscar() const { return buscar_; }
    // "Buscar": the laboratories as "code-name" in name order, while none is
    // chosen; once one is, nothing changes.
    void chooseLaboratory();

  private:
    QLineEdit* code_;
    QLineEdit* name_;
    QPushButton* buscar_;
    bool chosen_ = false;
};

}  // namespace korvex::stock::forms
