#pragma once
// cli_cli03nt2, "Resumen de Cuenta III": the statement of cli_cli03ne2.h
// with every voucher of the period and its type's name, into the work table
// \korvex\data\tcli03chr (replaced by every run) and previewed with
// CLI03chr2. Its period boxes take typed dates after "Mes y Año" has filled
// them; run without a month chosen it says "TIENE QUE SELECCIONAR EL
// PERIODO" and closes, since the billing-month types need one.
#include "platform/forms/listing.h"

namespace korvex::forms {
class ListingForm;
}

namespace korvex::accounts::forms {

korvex::forms::ListingForm* open_cli_cli03nt2(
    korvex::forms::ListingServices services = korvex::forms::listingServices(),
    const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
