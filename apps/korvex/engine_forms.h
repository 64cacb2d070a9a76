#pragma once
// The engine's forms that the korvex menu opens: the main program's copy of
// the printer configuration form, which closes itself instead of ending
// the program. Registered here, in the program's wiring, so that the
// engine's forms do not depend on the shell's registry.
#include "shell/forms/form_registry.h"

namespace korvex::apps {

void registerEngineForms(shell::forms::FormRegistry& registry);

}  // namespace korvex::apps
