#pragma once
// The cash listings over the voucher headers: frm_caj02m ("Listado Mensual
// de Caja", "Tipo Cpbt" FISCAL / TODO / ESTADO X0 / ESTADO XI) and frm_caj02
// ("Listado de Caja", "Todos" / "Anulados" / "Tickets", both dates preset to
// today), over DIARIO of the legacy data folder by cash date, previewed with
// inf_caj02m and inf_caj02. Neither window has a close box.
#include <QWidget>

#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

korvex::forms::ListingDeclaration frm_caj02m(const os::PathMapper* paths = nullptr);
korvex::forms::ListingDeclaration frm_caj02(const os::PathMapper* paths = nullptr);

// frm_caj02's form: the generic one with its date boxes named and preset to
// today (os::clock()).
QWidget* open_frm_caj02(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                        const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
