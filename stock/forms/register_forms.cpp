/*
 * Connects form names to the functions that build the stock forms. Registering builds no form:
 * each entry stores a small function, and a new form is made whenever that function is called.
 * Forms with a class of their own are created directly, while listings that exist only as
 * declarations go through their open_ functions.
 */
#include "stock/forms/register_forms.h"

#include "stock/forms/cerostock.h"
#include "stock/forms/frm_cargastock2.h"
#include "stock/forms/frm_descuent.h"
#include "stock/forms/frm_estlinea.h"
#include "stock/forms/frm_lsto013.h"
#include "stock/forms/frm_sto03.h"
#include "stock/forms/frm_sto04.h"
#include "stock/forms/frm_sto04t.h"
#include "stock/forms/frm_sto08.h"
#include "stock/forms/frm_stoneg.h"
#include "stock/forms/log_listings.h"
#include "stock/forms/sales_statistics.h"
#include "stock/forms/sto_difer.h"

namespace korvex::stock::forms {

// The factories ignore the widget they are given and create the form without a parent, so the
// caller has to take charge of its lifetime. The text is the key a form is looked up by, so it
// must match the name used to open it.
void registerStockForms(shell::forms::FormRegistry& registry) {
    registry.add("cerostock", [](QWidget*) { return new cerostock; });
    registry.add("sto_difer", [](QWidget*) { return new sto_difer; });
    registry.add("frm_sto04", [](QWidget*) { return new frm_sto04; });
    registry.add("frm_sto04t", [](QWidget*) { return new frm_sto04t; });
    registry.add("frm_sto03p", [](QWidget*) { return new frm_sto03p; });
    registry.add("frm_sto03s", [](QWidget*) { return new frm_sto03s; });
    registry.add("frm_descuent", [](QWidget*) { return new frm_descuent; });
    registry.add("sto_sto07", [](QWidget*) { return open_sto_sto07(); });
    registry.add("sto_sto03v", [](QWidget*) { return open_sto_sto03v(); });
    registry.add("frm_lsto013", [](QWidget*) { return new frm_lsto013; });
    registry.add("frm_stoneg", [](QWidget*) { return new frm_stoneg; });
    registry.add("frm_critian", [](QWidget*) { return open_frm_critian(); });
    registry.add("sto_est011", [](QWidget*) { return open_sto_est011(); });
    registry.add("sto_est012", [](QWidget*) { return open_sto_est012(); });
    // Goes through its open_ function because the input masks of this listing are set after the
    // form is built.
    registry.add("frm_vtavende", [](QWidget*) { return open_frm_vtavende(); });
    registry.add("frm_labvendido", [](QWidget*) { return new frm_labvendido; });
    registry.add("frm_sto08", [](QWidget*) { return new frm_sto08; });
    registry.add("frm_estlinea", [](QWidget*) { return new frm_estlinea; });
    registry.add("frm_sto08v", [](QWidget*) { return new frm_sto08v; });
    // No menu bar opens it: by name only.
    registry.add("frm_cargastock2", [](QWidget*) { return new frm_cargastock2; });
}

}  // namespace korvex::stock::forms
