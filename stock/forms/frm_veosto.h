#pragma once
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/forms/picker_base.h"
#include "stock/forms/owned_rows.h"

namespace korvex::forms {
class PublicVariables;
}

namespace korvex::stock::forms {

// "Seleccion de Productos" over `tstock`, whose first six fields are nombre,
// presenta, laborator, precio, stoact and stofra, followed by codigo.
// Declares `nada` ' ' at opening; a choice copies codigo, nombre, presenta,
// precio, laborator into the variables of those names (declared by the
// opener) and leaves `nada` ' '; Esc or "Cerrar" sets it to '*'.
class frm_veosto : public korvex::forms::DatasetPicker {
    Q_OBJECT
  public:
    frm_veosto(korvex::forms::PublicVariables& vars, const report::Dataset& tstock,
               QWidget* parent = nullptr);
};
// `tstock` as frm_veosto shows it, from the follow-up forms' name search.
std::unique_ptr<report::MemoryDataset> tstockDataset(table::Table& stock, std::string_view entry);

}  // namespace korvex::stock::forms
