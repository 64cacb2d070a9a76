#include "stock/forms/register_forms.h"

#include "stock/forms/cerostock.h"
#include "stock/forms/frm_cargastock2.h"
#include "stock/forms/frm_descuent.h"
#include "stock/forms/frm_sto03.h"
#include "stock/forms/frm_sto04.h"
#include "stock/forms/frm_sto04t.h"
#include "stock/forms/sto_difer.h"

namespace korvex::stock::forms {

void registerStockForms(shell::forms::FormRegistry& registry) {
    registry.add("cerostock", [](QWidget*) { return new cerostock; });
    registry.add("sto_difer", [](QWidget*) { return new sto_difer; });
    registry.add("frm_sto04", [](QWidget*) { return new frm_sto04; });
    registry.add("frm_sto04t", [](QWidget*) { return new frm_sto04t; });
    registry.add("frm_sto03p", [](QWidget*) { return new frm_sto03p; });
    registry.add("frm_sto03s", [](QWidget*) { return new frm_sto03s; });
    registry.add("frm_descuent", [](QWidget*) { return new frm_descuent; });
    // No menu bar opens it: by name only.
    registry.add("frm_cargastock2", [](QWidget*) { return new frm_cargastock2; });
}

}  // namespace korvex::stock::forms
