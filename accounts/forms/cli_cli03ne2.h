#pragma once
// The account statements of a customer code range for one billing month:
// cli_cli03ne2, "Resumen de Cuenta II" (the movements in the temporary result
// tcli03chr, previewed with CLI03CHR, one line per customer), and its sibling
// cli_cli03nt2 (cli_cli03nt2.h). "Mes y Año" turns the year box and the month
// picked from the list into the period through TABLAMES, under the scheme
// the code table's "CME000001" row chooses when the form opens; the period
// boxes are read-only here. "Selecciona Reparticion" "Si" opens the
// workplace picker. The run previews also an empty result, and the form
// closes after every run; with no period it says "TIENE QUE SELECCIONAR EL
// PERIODO" and closes.
#include "accounts/core/cli03_selection.h"
#include "platform/forms/listing.h"

namespace korvex::forms {
class ListingForm;
}

namespace korvex::accounts::forms {

// TABLA, TABLAMES, CLIENTE and CTACLI from the legacy data folder through
// `paths` (nullptr: the program's mapper).
korvex::forms::ListingForm* open_cli_cli03ne2(
    korvex::forms::ListingServices services = korvex::forms::listingServices(),
    const os::PathMapper* paths = nullptr);

// Either statement: they differ in caption, period boxes, result, fields,
// types and layout.
korvex::forms::ListingForm* openStatementForm(Statement statement,
                                              korvex::forms::ListingServices services,
                                              const os::PathMapper* paths);

}  // namespace korvex::accounts::forms
