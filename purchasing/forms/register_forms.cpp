/*
 * Ties each purchasing form's name to a function that creates it, so the shell can open a form by
 * name without knowing its class.
 */
#include "purchasing/forms/register_forms.h"

#include "purchasing/forms/frm_pro08.h"
#include "purchasing/forms/frm_pro11.h"
#include "purchasing/forms/frm_prorenta.h"
#include "purchasing/forms/frm_recianmat.h"
#include "purchasing/forms/frm_trmanual.h"
#include "purchasing/forms/frm_trprmalote.h"
#include "purchasing/forms/ped_ges051n.h"
#include "purchasing/forms/ped_ges4sn.h"
#include "purchasing/forms/ped_pedido1.h"
#include "purchasing/forms/pro_abmprove.h"

namespace korvex::purchasing::forms {

void registerPurchasingForms(shell::forms::FormRegistry& registry) {
    // The lambdas drop the parent they are given, so these forms come up as windows without a
    // parent and no Qt parent will delete them.
    registry.add("pro_abmprove", [](QWidget*) { return new pro_abmprove; });
    registry.add("frm_pro08", [](QWidget*) { return new frm_pro08; });
    registry.add("frm_pro11", [](QWidget*) { return new frm_pro11; });
    registry.add("frm_prorenta", [](QWidget*) { return new frm_prorenta; });
    // These three pass their own static open() instead, which receives the parent widget and
    // decides how the form is made.
    registry.add("frm_trprmalote", &frm_trprmalote::open);
    registry.add("frm_recianmat", &frm_recianmat::open);
    registry.add("frm_trmanual", &frm_trmanual::open);
    registry.add("ped_pedido1", [](QWidget*) { return new ped_pedido1; });
    registry.add("ped_ges4sn", [](QWidget*) { return new ped_ges4sn; });
    registry.add("ped_ges051n", [](QWidget*) { return new ped_ges051n; });
}

}  // namespace korvex::purchasing::forms
