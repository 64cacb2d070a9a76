#pragma once
// What the start-up read, for the forms of the whole run: the default
// folder, the title lines. The public variables carry the values the legacy
// forms hand each other; this is the start-up's own record of them, which
// later changes of `camino` do not move.
#include "shell/core/startup.h"

namespace korvex::shell::forms {

const Site& startupSite();
void setStartupSite(Site site);

// Puts the start-up's values into the public variables: `rn1` to `rn3`,
// `camino`, `unidad`, `ppath`.
void publishSite(const Site& site);

}  // namespace korvex::shell::forms
