#pragma once
// frm_planes1 ("Seleccion de Planes Mutual  # 1"): the plans of the insurer
// in the public `wcodmut`. Only Enter or "Seleccionar" on a row chooses: it
// sets `vist` (the plan's name), `porc` (its coverage percent), `porc_0`
// (`tabpor`) and `porc_1` (`tabpor1`), which the opener declares first; Esc
// and "Cerrar" leave them as they were. Modal, without a close box. Nothing
// in the program opens it yet.
#include <memory>

#include "platform/forms/picker_base.h"
#include "platform/report/table_dataset.h"

namespace korvex::forms {
class PublicVariables;
}

namespace korvex::invoicing::forms {

namespace detail {
struct PlanRows {
    std::unique_ptr<report::ResultDataset> plans;
};
}  // namespace detail

// The plan list's results, as frm_planes1 and frm_mutual1 hand them over.
std::vector<korvex::forms::DatasetPicker::Result> planResults();

class frm_planes1 : private detail::PlanRows, public korvex::forms::DatasetPicker {
    // No Q_OBJECT: moc needs the QObject base first (see frm_clientes).
  public:
    // TableError when TABLAM cannot be opened.
    explicit frm_planes1(korvex::forms::PublicVariables& vars, QWidget* parent = nullptr);
};

}  // namespace korvex::invoicing::forms
