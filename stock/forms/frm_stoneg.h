#pragma once
// frm_stoneg, "Listado de Prod. Stock Negativos": the products whose closed
// packs or loose units are below zero, into `tmpnegativ`, previewed with
// inf_negativos; "NO HAY productos para ser mostrados" when there are none.
// STOCK is the one of the data-folder map's item-1 folder (the process's
// folder is left as it is). "Tipo Listado" switches between 'T' (every
// laboratory) and 'L' (the laboratory chosen with sel_laboratorio through the
// button under "Cod.Lab."). No gradient background.
#include "platform/forms/listing_form.h"

class QLineEdit;
class QPushButton;

namespace korvex::stock::forms {

korvex::forms::ListingDeclaration frm_stonegListing();

class frm_stoneg : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    explicit frm_stoneg(QWidget* parent = nullptr);

    QLineEdit* tipoListado() const { return tipo_; }
    QPushButton* buscarLaboratorio() const { return buscar_; }
    QLineEdit* codigoLaboratorio() const { return labCode_; }
    QLineEdit* nombreLaboratorio() const { return labName_; }
    QLineEdit* comentario() const { return comentario_; }

    // A click or a double-click on "Tipo Listado".
    void switchMode();
    // The button under "Cod.Lab.": sel_laboratorio.
    void chooseLaboratory();
    // Command2: mode 'L' needs a laboratory; then the listing.
    void runChecked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* tipo_;
    QPushButton* buscar_;
    QLineEdit* labCode_;
    QLineEdit* labName_;
    QLineEdit* comentario_;
};

}  // namespace korvex::stock::forms
