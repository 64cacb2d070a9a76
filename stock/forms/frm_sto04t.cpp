/*
 * Sets up the valued stock listing with totals by laboratory and leaves the work to its base
 * class.
 */
#include "stock/forms/frm_sto04t.h"

namespace korvex::stock::forms {

frm_sto04t::frm_sto04t(QWidget* parent)
    : StockListingForm("frm_sto04t",
                       QStringLiteral("Listado de Stock Valorizado (Total Laboratorio)"),
                       StockListing::ByLaboratory, "sto04t", parent) {}

}  // namespace korvex::stock::forms
