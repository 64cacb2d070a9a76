#pragma once
// frm_testigo, "Testigo de Ticket/Facturas": the audit tape of one cash and
// point of sale, built into the work tables ttestigo (the run's tape) and
// testigo (its rows of the type and point, the report's source) and
// previewed with testigo, also when it is empty. It leaves `camino` alone.
#include <QWidget>

#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

// The declaration; the selection opens its tables from the legacy data
// folder through `paths` (nullptr: the program's mapper) at every run and
// reads the cash date from `fed`, the number from `tur`, the type from
// `tipocpbt` and the point digit from `ptovta` ("" for no choice).
korvex::forms::ListingDeclaration frm_testigo(const os::PathMapper* paths = nullptr);

// The form: the generic one with "Fecha Caja" (today, os::clock()) and the
// list "Pto Venta" ("0001" to "0009", nothing chosen) of its own.
QWidget* open_frm_testigo(
    korvex::forms::ListingServices services = korvex::forms::listingServices(),
    const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
