#pragma once
// `frm_sto04t` ("Listado de Stock Valorizado (Total Laboratorio)"): the
// valued stock of one section (products without a section included),
// totalled per laboratory, over TSTO04 and the layout `sto04t`.
#include "stock/forms/stock_listing_form.h"

namespace korvex::stock::forms {

class frm_sto04t : public StockListingForm {
    Q_OBJECT
  public:
    explicit frm_sto04t(QWidget* parent = nullptr);
};

}  // namespace korvex::stock::forms
