#pragma once
// `frm_sto04` ("Listado de Stock Valorizado"): the valued stock of one
// section in detail, over TSTO04 and the layout `sto04`, from STOCK or from
// a table in STOCK's layout that the operator names (a zeroing's backup).
// The file box alone decides which, also after the tick is removed. A chosen
// file is only read: its units per pack of 0 count as 1 in TSTO04 only.
#include "stock/forms/stock_listing_form.h"

class QCheckBox;

namespace korvex::stock::forms {

class frm_sto04 : public StockListingForm {
    Q_OBJECT
  public:
    explicit frm_sto04(QWidget* parent = nullptr);

    QCheckBox* externo() const { return externo_; }
    QLineEdit* archivo() const { return archivo_; }
    QPushButton* selecArchivo() const { return selecArchivo_; }

    // "Selec.Archivo".
    void chooseFile();

  protected:
    std::optional<Listed> openListed() override;

  private:
    QCheckBox* externo_;
    QLineEdit* archivo_;
    QPushButton* selecArchivo_;
};

}  // namespace korvex::stock::forms
