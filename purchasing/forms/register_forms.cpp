#include "purchasing/forms/register_forms.h"

#include "purchasing/forms/frm_pro08.h"
#include "purchasing/forms/frm_pro11.h"
#include "purchasing/forms/frm_prorenta.h"
#include "purchasing/forms/frm_recianmat.h"
#include "purchasing/forms/frm_trmanual.h"
#include "purchasing/forms/frm_trprmalote.h"
#include "purchasing/forms/pro_abmprove.h"

namespace korvex::purchasing::forms {

void registerPurchasingForms(shell::forms::FormRegistry& registry) {
    registry.add("pro_abmprove", [](QWidget*) { return new pro_abmprove; });
    registry.add("frm_pro08", [](QWidget*) { return new frm_pro08; });
    registry.add("frm_pro11", [](QWidget*) { return new frm_pro11; });
    registry.add("frm_prorenta", [](QWidget*) { return new frm_prorenta; });
    registry.add("frm_trprmalote", &frm_trprmalote::open);
    registry.add("frm_recianmat", &frm_recianmat::open);
    registry.add("frm_trmanual", &frm_trmanual::open);
}

}  // namespace korvex::purchasing::forms
