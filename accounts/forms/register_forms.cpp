#include "accounts/forms/register_forms.h"

#include "accounts/forms/frm_cli073.h"
#include "platform/forms/listing_form.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingForm;

void registerAccountsForms(shell::forms::FormRegistry& registry) {
    registry.add("frm_cli073", [](QWidget*) { return new ListingForm(frm_cli073()); });
}

}  // namespace korvex::accounts::forms
