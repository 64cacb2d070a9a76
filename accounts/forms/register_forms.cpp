/*
 * Binds form names to factories, so that opening a form by name builds it at that moment and
 * registering builds none. A factory either calls an open function, creates the form class itself,
 * or wraps the listing returned by a function in a ListingForm. The name is the key passed to the
 * registry's open, so it must stay in step with the callers that use it.
 */
#include "accounts/forms/register_forms.h"

#include "accounts/forms/caj_caj01.h"
#include "accounts/forms/caj_carcajas.h"
#include "accounts/forms/cli_cli03ne2.h"
#include "accounts/forms/cli_cli03nt2.h"
#include "accounts/forms/cli_cli06.h"
#include "accounts/forms/cli_cli075.h"
#include "accounts/forms/cli_liscli.h"
#include "accounts/forms/cumplealerta.h"
#include "accounts/forms/frm_caj02m.h"
#include "accounts/forms/frm_caj02r.h"
#include "accounts/forms/frm_cli073.h"
#include "accounts/forms/frm_cli080.h"
#include "accounts/forms/frm_cli09.h"
#include "accounts/forms/frm_ges01.h"
#include "accounts/forms/frm_ges063.h"
#include "accounts/forms/frm_pasacoberturas.h"
#include "accounts/forms/frm_recupecli.h"
#include "accounts/forms/frm_tar003.h"
#include "accounts/forms/frm_testigo.h"
#include "accounts/forms/lisimed.h"
#include "platform/forms/listing_form.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingForm;

void registerAccountsForms(shell::forms::FormRegistry& registry) {
    // Passed as a function pointer, so the parent widget reaches open; it returns null when the
    // login is refused or lacks the right.
    registry.add("caj_carcajas", &caj_carcajas::open);
    // The lambda drops the parent, so the form has none, and runs on the constructor's default
    // services and paths.
    registry.add("caj_caj01", [](QWidget*) { return new caj_caj01; });
    registry.add("frm_testigo", [](QWidget*) { return open_frm_testigo(); });
    // The listing is built inside the lambda, so each opening starts from a fresh one.
    registry.add("frm_caj02m", [](QWidget*) { return new ListingForm(frm_caj02m()); });
    registry.add("frm_caj02", [](QWidget*) { return open_frm_caj02(); });
    registry.add("frm_caj02r", [](QWidget*) { return new ListingForm(frm_caj02r()); });
    registry.add("frm_caj02rm", [](QWidget*) { return new ListingForm(frm_caj02rm()); });
    registry.add("frm_caj02pre", [](QWidget*) { return open_frm_caj02pre(); });
    registry.add("frm_ges01", [](QWidget*) { return open_frm_ges01(); });
    registry.add("frm_pasacoberturas", &frm_pasacoberturas::open);
    registry.add("lisimed", [](QWidget*) { return open_lisimed(); });
    registry.add("lisimed2", [](QWidget*) { return new lisimed2; });
    registry.add("frm_ges063", [](QWidget*) { return new ListingForm(frm_ges063()); });
    registry.add("frm_tar003", [](QWidget*) { return open_frm_tar003(); });
    registry.add("frm_cli073", [](QWidget*) { return new ListingForm(frm_cli073()); });
    registry.add("frm_cli09", [](QWidget*) { return open_frm_cli09(); });
    registry.add("cli_liscli", [](QWidget*) { return new cli_liscli; });
    registry.add("cumplealerta", [](QWidget*) { return new cumplealerta; });
    registry.add("cli_cli075", [](QWidget*) { return new ListingForm(cli_cli075()); });
    registry.add("frm_cli080", [](QWidget*) { return open_frm_cli080(); });
    registry.add("cli_cli06", [](QWidget*) { return open_cli_cli06(); });
    // Called without an argument, so the parent stops here, unlike the entries that pass open
    // itself.
    registry.add("frm_recupecli", [](QWidget*) { return frm_recupecli::open(); });
    registry.add("cli_cli03ne2", [](QWidget*) { return open_cli_cli03ne2(); });
    registry.add("cli_cli03nt2", [](QWidget*) { return open_cli_cli03nt2(); });
}

}  // namespace korvex::accounts::forms
