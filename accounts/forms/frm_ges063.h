#pragma once
// frm_ges063, "Iva Ventas Mensual": the sales VAT book of a period over DIARIO
// of the legacy data folder, LDIARIO previewed with ges063 from the sheet
// typed in "Nro de Hoja", with the two VAT rates of the code table. The run
// button waits for the first choice of the type list.
#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

korvex::forms::ListingDeclaration frm_ges063(const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
