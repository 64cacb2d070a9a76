#pragma once
// The purchasing forms the main menu opens, joined to the shell's registry.
#include "shell/forms/form_registry.h"

namespace korvex::purchasing::forms {

void registerPurchasingForms(shell::forms::FormRegistry& registry);

}  // namespace korvex::purchasing::forms
