#pragma once
// What the three order screens share: the product entry rule's steps on the
// screen (the "Atención" messages and the name picker frm_seleprod), and the
// wholesaler choice of the code box ("Cód.Drogueria").
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "purchasing/core/orders.h"

namespace korvex::purchasing::forms {

// Opens frm_seleprod with `prip` and returns the chosen `wcod` (Windows-1252).
// Tests replace it.
using NamePicker = std::function<std::optional<std::string>(std::string_view prip)>;
NamePicker defaultNamePicker();

// The entry rule's steps: messages titled "Atención" with an information
// icon, and `picker` for a name.
EntrySteps entrySteps(NamePicker picker);

// The wholesaler of the typed code: blank opens the pop-up list of every
// wholesaler ("Seleccione con la Barra y Presione <ENTER>"), an unknown code
// says "NO EXISTE ESTA DROGUERIA". nullopt when none was chosen.
std::optional<Wholesaler> chooseWholesaler(table::Table& drogueri, const QString& typed);

}  // namespace korvex::purchasing::forms
