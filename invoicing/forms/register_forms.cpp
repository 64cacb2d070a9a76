/*
 * Fills the shell's registry with the invoicing screens, each under the name by which it is run,
 * paired with a function that builds it on request. Registering opens no form and touches no
 * table. The one program entry does its work in the call and gives back no window.
 */
#include "invoicing/forms/register_forms.h"

#include "invoicing/forms/compara.h"
#include "invoicing/forms/frm_anulapreventa.h"
#include "invoicing/forms/frm_cierres_epson.h"
#include "invoicing/forms/frm_ncreditofisepson.h"
#include "invoicing/forms/frm_preventa.h"
#include "invoicing/forms/frm_registradora.h"
#include "invoicing/forms/frm_se408.h"
#include "invoicing/forms/frm_se409.h"
#include "invoicing/forms/frm_venta.h"

namespace korvex::invoicing::forms {

void registerInvoicingForms(shell::forms::FormRegistry& registry) {
    // The lambda drops the widget it is passed, so the form is built without it.
    registry.add("frm_cierres_epson", [](QWidget*) { return new frm_cierres_epson; });
    registry.add("frm_se408", [](QWidget*) { return new frm_se408; });
    registry.add("frm_se409", [](QWidget*) { return new frm_se409; });
    // Registers the class's own open function, which does receive the widget the lambdas drop.
    registry.add("frm_anulapreventa", &frm_anulapreventa::open);
    registry.add("frm_ncreditofisepson", [](QWidget*) { return new frm_ncreditofisepson; });
    registry.add("frm_preventa", [](QWidget*) { return new frm_preventa; });
    registry.add("frm_registradora", [](QWidget*) { return new frm_registradora; });
    registry.add("frm_venta", [](QWidget*) { return new frm_venta; });
    // Nothing in the system runs it: `korvex --run compara`.
    registry.addProgram("compara", [](const QStringList&) -> QWidget* {
        compara();
        return nullptr;
    });
}

}  // namespace korvex::invoicing::forms
