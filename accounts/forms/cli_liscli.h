#pragma once
// cli_liscli, "Listado Clientes Cte.Cte" (modal, buttons of its own): every
// customer (tcliente, every CLIENTE field) by code or by name, previewed with
// the layout cli_liscli; with "Reparticion" "Si" the workplace picker opens
// at every run and only the customers whose clitrab begins with the chosen
// workplace are listed ("Reparticion sin Clientes" when none). The form stays
// open for another run.
#include <optional>

#include "platform/forms/listing_form.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace korvex::accounts::forms {

class cli_liscli : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    // Tables and TABLA for the picker come from the legacy data folder
    // through `paths` (nullptr: the program's mapper).
    explicit cli_liscli(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                        const os::PathMapper* paths = nullptr, QWidget* parent = nullptr);

    QRadioButton* porCodigo() const { return byCode_; }
    QRadioButton* porNombre() const { return byName_; }
    QComboBox* reparticion() const { return reparticion_; }  // "No", "Si"
    QLineEdit* workplace() const { return workplace_; }
    // The last "Imprimir", for tests.
    const std::optional<korvex::forms::ListingRun>& lastPrint() const { return lastPrint_; }

  private:
    void imprimir();
    korvex::forms::PublicVariables& vars() const;
    korvex::forms::ListingServices services_;
    const os::PathMapper* paths_;
    QRadioButton* byCode_;
    QRadioButton* byName_;
    QComboBox* reparticion_;
    QLineEdit* workplace_;
    std::optional<korvex::forms::ListingRun> lastPrint_;
};

}  // namespace korvex::accounts::forms
