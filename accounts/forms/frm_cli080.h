#pragma once
// frm_cli080, "Listado Ventas Diarias de Ctas Corrientes": the day's
// current-account movements (tcli080chr) by customer name, previewed with
// CLI080CHR, optionally of one workplace ("Selecciona Reparticion" "Si" opens
// the workplace picker at once; the box can also be typed into). An empty
// date says "TIENE QUE SELECCIONAR EL PERIODO"; the screen closes after the
// message or the preview.
#include <QWidget>

#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

// CTACLI, CLIENTE and TABLA from the legacy data folder through `paths`
// (nullptr: the program's mapper).
QWidget* open_frm_cli080(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                         const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
