#pragma once
// The administration forms of the "Mantenimiento" menu: the shift editor
// and the table check.
#include "shell/forms/form_registry.h"

namespace korvex::shell::forms {

void registerAdminForms(FormRegistry& registry);

}  // namespace korvex::shell::forms
