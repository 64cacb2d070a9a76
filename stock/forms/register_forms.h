#pragma once
// The stock forms the main menu opens, joined to the shell's registry.
#include "shell/forms/form_registry.h"

namespace korvex::stock::forms {

void registerStockForms(shell::forms::FormRegistry& registry);

}  // namespace korvex::stock::forms
