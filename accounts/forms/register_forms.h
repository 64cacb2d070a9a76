#pragma once
// The accounts forms the main menu opens, joined to the shell's registry.
#include "shell/forms/form_registry.h"

namespace korvex::accounts::forms {

void registerAccountsForms(shell::forms::FormRegistry& registry);

}  // namespace korvex::accounts::forms
