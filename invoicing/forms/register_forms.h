#pragma once
// The invoicing forms the main menu opens, joined to the shell's registry.
#include "shell/forms/form_registry.h"

namespace korvex::invoicing::forms {

void registerInvoicingForms(shell::forms::FormRegistry& registry);

}  // namespace korvex::invoicing::forms
