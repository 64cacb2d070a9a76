#pragma once
// frm_tar003, "Resumen Total x Periodo": the card payments of a period
// totalled per card, over VENTAR and TARJETAS of the folder of the data-folder
// map's item 2 (none: the default folder), read when the form opens; the
// payments go into \korvex\data\ctatar1, the totals into ctatar2, previewed
// with inf_tar003 and the title lines of that folder's TABLA.
#include <QWidget>
#include <string>

#include "platform/forms/listing.h"

namespace korvex::accounts::forms {

// `folder` is where the tables lie (Windows-style).
korvex::forms::ListingDeclaration frm_tar003(std::string folder,
                                             const os::PathMapper* paths = nullptr);

// The form as the menu opens it: MAPPATH read now; `services.titles`, when
// not set, the code table of that folder.
QWidget* open_frm_tar003(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                         const os::PathMapper* paths = nullptr);

}  // namespace korvex::accounts::forms
