#pragma once
// `sto_difer` ("Listado de Stock Anterior y Stock Actualizado"): the stock
// counted at the last zeroing (stoini, stoi_e) beside the current one, for
// the products of one section with stock, over TSTO04 and the layout
// `sto_difer`.
#include "stock/forms/stock_listing_form.h"

namespace korvex::stock::forms {

class sto_difer : public StockListingForm {
    Q_OBJECT
  public:
    explicit sto_difer(QWidget* parent = nullptr);
};

}  // namespace korvex::stock::forms
