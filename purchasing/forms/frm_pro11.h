#pragma once
// "Listado Iva Compras ": the purchase VAT book, the vouchers of the type
// chosen with "Tipo.Cpbt" dated in the range, over the work table
// c:\korvex\data\tpro11 and the layout \korvex\reports\tpro11. Without a
// type chosen (or after the picker was left with "Cerrar") a run says
// "DEBE SELECCIONAR FACTURAS Ó N.CR-N.DB" and selects nothing.
#include "platform/forms/listing_form.h"
#include "platform/os/paths.h"

class QPushButton;

namespace korvex::forms {
class TextBox;
}

namespace korvex::purchasing::forms {

class frm_pro11 : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    explicit frm_pro11(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                       QWidget* parent = nullptr);

    // The listing as declared: its selection reads `tipo`, `descrip`, `fed`
    // and `feh` into the core's inputs and sets `detalle`; tables are mapped
    // with `paths` (nullptr: the program's).
    static korvex::forms::ListingDeclaration declaration(const os::PathMapper* paths = nullptr);

    QPushButton* tipoButton() const { return tipoButton_; }
    korvex::forms::TextBox* tipoName() const { return tipoName_; }  // beside "Tip.Cpbt"
    korvex::forms::TextBox* nroHoja() const { return nroHoja_; }

  private:
    void chooseType();
    void runChecked();
    korvex::forms::PublicVariables& variables() const;

    korvex::forms::ListingServices services_;
    QPushButton* tipoButton_;
    korvex::forms::TextBox* tipoName_;
    korvex::forms::TextBox* nroHoja_;
};

}  // namespace korvex::purchasing::forms
