#pragma once
// The delivery-note and quote listings over DIARIORE of the legacy data
// folder, each writing the work table \korvex\data\tdiario: frm_caj02r
// ("Listado de Remitos Diarios", inf_caj02r) and frm_caj02rm ("Listado de
// Remitos Resumido", inf_caj02rm) by cash date; frm_caj02pre ("Listado de
// Presupuestos Diarios") by sale date (inf_caj02pre) or for one cash date and
// number of NROCAJA (inf_caj02pretur).
#include <QWidget>

#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

korvex::forms::ListingDeclaration frm_caj02r(const os::PathMapper* paths = nullptr);
korvex::forms::ListingDeclaration frm_caj02rm(const os::PathMapper* paths = nullptr);
korvex::forms::ListingDeclaration frm_caj02pre(const os::PathMapper* paths = nullptr);

// frm_caj02pre's form: "Tipo Listado" and "Num.Caja:" (NROCAJA read when the
// form opens; TableError naming it when it is missing), the list enabled only
// with "Por fecha de Caja".
QWidget* open_frm_caj02pre(
    korvex::forms::ListingServices services = korvex::forms::listingServices(),
    const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
