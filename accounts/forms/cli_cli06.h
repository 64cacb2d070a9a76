#pragma once
// cli_cli06, "Detalle de Cta.Cte.": the items bought by one customer (or by
// every customer with a blank code) in a period, copied into the work table
// \korvex\data\tcli06 and previewed with cli06, also when empty. Enter in
// "Cod.Cliente" looks the customer up: a blank box or a letter text shows
// the name list from that name on (Esc empties both boxes), anything else
// seeks the code ("NO EXISTE ESE CLIENTE" when none). The form stays open.
#include <QWidget>

#include "platform/forms/listing.h"

namespace korvex::forms {
class ListingForm;
}

namespace korvex::accounts::forms {

// CLIENTE, MOVIM and STOCK from the legacy data folder through `paths`
// (nullptr: the program's mapper).
korvex::forms::ListingForm* open_cli_cli06(
    korvex::forms::ListingServices services = korvex::forms::listingServices(),
    const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
