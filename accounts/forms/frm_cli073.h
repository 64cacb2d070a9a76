#pragma once
// frm_cli073, "Clientes Con Saldo Total": the customers of a code range whose
// twelve month balances add up to more than zero, copied into the work table
// cli073 and previewed with inf_cli073.
#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

// The declaration; the selection opens CLIENTE from the legacy data folder
// through `paths` (nullptr: the program's mapper) at every run.
korvex::forms::ListingDeclaration frm_cli073(const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
