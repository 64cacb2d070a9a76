#pragma once
// frm_ges01, "Presentacion por Plan": the insurer shares of one insurer and
// plan over a period, copied into the work table tges01 and previewed with
// rges01bb, also when empty; the form closes after the preview. The insurer
// code is looked up only when its box is left with Enter (blank: the list
// of every insurer); then the insurer's plans are offered.
#include <QWidget>

#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

// The declaration; the selection opens VTAMUT from the legacy data folder
// through `paths` (nullptr: the program's mapper) and reads `cdmu`, `tpla`,
// `fed` and `feh`.
korvex::forms::ListingDeclaration frm_ges01(const os::PathMapper* paths = nullptr);

// The form: the generic one with the insurer code, name and plan boxes of
// its own, "Fecha Desde" empty and "Fecha Hasta" today (os::clock()).
QWidget* open_frm_ges01(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                        const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
