#pragma once
// frm_cli09, "Clientes Con Saldos Mensuales": the customers of a code range
// whose chosen month and the three before it add up to more than zero,
// copied into the work table cli09 and previewed with that month's layout
// (inf_cli0901 .. inf_cli0912), with the range in cld / clh. The run button
// first opens the month list; Esc shows it again.
#include <QWidget>

#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

// The selection reads the month from the variable `mes` ("01".."12"), which
// the month box holds.
korvex::forms::ListingDeclaration frm_cli09(const os::PathMapper* paths = nullptr);

QWidget* open_frm_cli09(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                        const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
