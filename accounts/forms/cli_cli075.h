#pragma once
// cli_cli075, "Lista de Recibos": the receipts of a period with their
// customers, copied into the work table c:\korvex\data\tcli075 and previewed
// with the layout cli075, also when the period has none; the form stays open.
#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

// CTACLI and CLIENTE from the legacy data folder through `paths` (nullptr:
// the program's mapper), opened afresh at every run.
korvex::forms::ListingDeclaration cli_cli075(const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
