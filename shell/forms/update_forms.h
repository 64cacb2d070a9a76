#pragma once
// The update packages' forms and programs, registered by name: the update
// form frm_actprecios, the merge form frm_agrmut and the programs sto2000,
// sto20dds, agr_mut FOLDER and zipxinterface FILE FOLDER.
#include "shell/forms/form_registry.h"

namespace korvex::shell::forms {

void registerUpdateForms(FormRegistry& registry);

}  // namespace korvex::shell::forms
