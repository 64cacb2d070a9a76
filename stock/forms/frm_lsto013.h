#pragma once
// frm_lsto013, "Listado por NroFactura " (with the trailing blank): the
// movements of one entry date under one voucher point and number (the units
// received with one supplier invoice), into `lcritico` and previewed with
// LSTO013, also when nothing matched. "Buscar" picks the supplier from PROVE;
// the supplier does not restrict the selection. The public `clD` and `nOM`
// are declared blank when the form opens and outlive it.
#include "platform/forms/listing_form.h"

class QLineEdit;
class QPushButton;

namespace korvex::stock::forms {

korvex::forms::ListingDeclaration frm_lsto013Listing();

class frm_lsto013 : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    explicit frm_lsto013(QWidget* parent = nullptr);

    QLineEdit* proveedor() const { return code_; }
    QLineEdit* nombreProveedor() const { return name_; }
    QPushButton* buscar() const { return buscar_; }

    // "Buscar": the pick list of the suppliers' names while none is chosen;
    // after, the chosen code looked up again.
    void chooseSupplier();

  private:
    QLineEdit* code_;
    QLineEdit* name_;
    QPushButton* buscar_;
};

}  // namespace korvex::stock::forms
