#pragma once
// The stock listings declared whole (platform/forms/listing.h), each over its
// selection of stock/core: "Listado de Criticos" (sto_sto07, rcritico,
// Rsto07), "Listado de Vencimientos" (sto_sto03v, rvencido, Rsto03v; closes
// after telling it found nothing), "Listado de Productos Anulados"
// (frm_critian, critian1 and critian2, layout critian2), "Listado Valorizado
// de Productos Vendidos" (sto_est011, test011, Rest011) and "Listado
// Valorizado de Prod.Ingresados" (sto_est012, test012, Rsto012). The
// selections open their tables in the data folder at every run, without
// their index files (they read every row); the work tables go to the local
// work folder.
#include <QWidget>

#include "platform/forms/listing.h"

namespace korvex::stock::forms {

korvex::forms::ListingDeclaration sto_sto07Listing();
korvex::forms::ListingDeclaration sto_sto03vListing();
korvex::forms::ListingDeclaration frm_critianListing();
korvex::forms::ListingDeclaration sto_est011Listing();
korvex::forms::ListingDeclaration sto_est012Listing();

// The forms as the menu opens them.
QWidget* open_sto_sto07();
QWidget* open_sto_sto03v();
QWidget* open_frm_critian();
QWidget* open_sto_est011();
QWidget* open_sto_est012();

}  // namespace korvex::stock::forms
