/*
 * Reads the plan rows of one insurer from TABLAM once, before the picker is built, and shows them
 * in a modal list. The rows live in a private base class, and the picker base works on them by
 * reference. A chosen row's fields are copied into public variables through the pairs of
 * `planResults`.
 */
#include "invoicing/forms/frm_planes1.h"

#include "accounts/core/tables.h"
#include "invoicing/core/counter_sale.h"
#include "invoicing/forms/counter_sale_tables.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"

namespace korvex::invoicing::forms {

namespace {

detail::PlanRows rowsFor(korvex::forms::PublicVariables& vars) {
    table::Table tablam = openSaleTable(accounts::tables::tablam());
    detail::PlanRows rows;
    rows.plans = std::make_unique<report::ResultDataset>(
        counter_sale::planRows(tablam, os::utf8ToCp1252(vars.text("wcodmut"), ' ')));
    return rows;
}

}  // namespace

std::vector<korvex::forms::DatasetPicker::Result> planResults() {
    return {{"VIST", "vist"}, {"PORC", "porc"}, {"TABPOR", "porc_0"}, {"TABPOR1", "porc_1"}};
}

// Bases are built in the order of the class declaration, so `plans` exists when the picker takes
// `*plans`, and it is destroyed after the picker. Swapping the two bases would break both.
frm_planes1::frm_planes1(korvex::forms::PublicVariables& vars, QWidget* parent)
    : detail::PlanRows(rowsFor(vars)),
      korvex::forms::DatasetPicker(QStringLiteral("Seleccion de Planes Mutual  # 1"), *plans,
                                   {{"TABCOD", QStringLiteral("Codigo"), true},
                                    {"TABREN", QStringLiteral("Renglon"), true},
                                    {"TABDAT", QStringLiteral("Detalle de Planes"), true},
                                    {"TABPOR", QStringLiteral("% Dto"), true}},
                                   planResults(), vars, {}, parent) {
    setObjectName(QStringLiteral("frm_planes1"));
    if (plans->rowCount() > 0)
        list()->setCurrentRow(0);
}

}  // namespace korvex::invoicing::forms
