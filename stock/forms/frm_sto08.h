#pragma once
// The product follow-up: frm_sto08, "Busqueda de Productos Ingresados
// /Egresados" (the product's movements in CRITICO, layout inf_sto08), and
// frm_sto08v, "Busqueda de Productos Vendidos" (its lines in MOVIM, layout
// inf_sto08v), over `lsto08` (stock/core/follow_up.h). The product is named
// by troquel, barcode or the beginning of its name (frm_veosto) when the
// entry box is left; "Imprimir" lists it over the period. The chosen
// product lives in the public codigo, nombre, presenta, laborator, precio,
// declared empty at every opening.
#include "platform/forms/listing_form.h"

class QLineEdit;

namespace korvex::stock::forms {

korvex::forms::ListingDeclaration frm_sto08Listing();
korvex::forms::ListingDeclaration frm_sto08vListing();

class ProductFollowUp : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    ProductFollowUp(korvex::forms::ListingDeclaration listing, QWidget* parent = nullptr);

    korvex::forms::TextBox* producto() const { return entry_; }
    QLineEdit* nombre() const { return shown_[0]; }
    QLineEdit* presentacion() const { return shown_[1]; }
    QLineEdit* laboratorio() const { return shown_[2]; }

    // Leaving the entry box: the product by troquel, barcode or name.
    void lookUp();
    // "Imprimir": the listing, then the boxes blanked (the choice stays).
    void print();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show(const std::string& nombre, const std::string& presenta, const std::string& laborator);
    korvex::forms::TextBox* entry_;
    QLineEdit* shown_[3];
};

class frm_sto08 : public ProductFollowUp {
    Q_OBJECT
  public:
    explicit frm_sto08(QWidget* parent = nullptr);
};

class frm_sto08v : public ProductFollowUp {
    Q_OBJECT
  public:
    explicit frm_sto08v(QWidget* parent = nullptr);
};

}  // namespace korvex::stock::forms
