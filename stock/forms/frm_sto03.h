#pragma once
// `frm_sto03p` ("Listado Precios por Laboratorios", layout `inf_sto03p`) and
// `frm_sto03s` ("Listado Stock por Laboratorios", layout `inf_sto03s`): the
// products of a range of laboratories chosen with sel_laboratorio, into
// `pstock` (stock/core/sto03_selection.h). The stock list adds the switch
// "Con Stock / Todo (S/T)". An empty "Lab.Desde" stops the run.
#include "platform/forms/listing_form.h"

class QLineEdit;
class QPushButton;

namespace korvex::stock::forms {

// The declarations, for the form and for tests that run them alone.
korvex::forms::ListingDeclaration frm_sto03pListing();
korvex::forms::ListingDeclaration frm_sto03sListing();

class LaboratoryListingForm : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    LaboratoryListingForm(korvex::forms::ListingDeclaration listing, QWidget* parent = nullptr);

    QLineEdit* labDesde() const { return boxes_[0].code; }
    QLineEdit* labHasta() const { return boxes_[1].code; }
    QPushButton* buscarDesde() const { return boxes_[0].buscar; }
    QPushButton* buscarHasta() const { return boxes_[1].buscar; }

    // "Buscar" of "Lab.Desde" (0) or "Lab.Hasta" (1): sel_laboratorio.
    void chooseLaboratory(int which);
    // Command2: the check of "Lab.Desde", then the listing.
    void runChecked();

  private:
    struct Boxes {
        QLineEdit* code;
        QLineEdit* name;
        QPushButton* buscar;
    };
    Boxes boxes_[2];
};

class frm_sto03p : public LaboratoryListingForm {
    Q_OBJECT
  public:
    explicit frm_sto03p(QWidget* parent = nullptr);
};

class frm_sto03s : public LaboratoryListingForm {
    Q_OBJECT
  public:
    explicit frm_sto03s(QWidget* parent = nullptr);
    // "Con Stock / Todo (S/T)": a click switches it.
    QLineEdit* conStock() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace korvex::stock::forms
