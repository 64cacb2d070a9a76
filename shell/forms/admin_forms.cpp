#include "shell/forms/admin_forms.h"

#include "shell/forms/frm_tablas.h"
#include "shell/forms/frm_turnos.h"

namespace korvex::shell::forms {

void registerAdminForms(FormRegistry& registry) {
    registry.add("frm_turnos", [](QWidget* main) { return new frm_turnos(main); });
    registry.add("frm_tablas",
                 [](QWidget* main) { return new frm_tablas(ownerTableDefs(), main); });
}

}  // namespace korvex::shell::forms
