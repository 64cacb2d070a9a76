/*
 * Passes the `Differences` selection and the `sto_difer` layout to the shared listing form, which
 * does everything else.
 */
#include "stock/forms/sto_difer.h"

namespace korvex::stock::forms {

sto_difer::sto_difer(QWidget* parent)
    : StockListingForm("sto_difer", QStringLiteral("Listado de Stock Anterior y Stock Actualizado"),
                       StockListing::Differences, "sto_difer", parent) {}

}  // namespace korvex::stock::forms
