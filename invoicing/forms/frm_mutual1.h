#pragma once
// frm_mutual1 ("Selección Mutual # 1"): an insurer, then one of its plans.
// In: the publics `cdmu` and `encontre` ('S': `cdmu` is a code found, the
// list holds the insurers whose code begins with it; else those whose name
// does). Enter (or "Seleccionar") on an insurer stores its six results
// (`wcodmut`, `wnommut`, `west_mut1`, `wforma1`, `wcose1`, `wmedi1`) and
// puts its plans in the list; Enter on a plan stores the four plan results
// (`vist`, `porc`, `porc_0`, `porc_1`) and closes. Moving through a list
// stores nothing. Esc in the insurer list blanks the six insurer results and
// closes; Esc in the plan list closes keeping the insurer chosen; "Cerrar"
// and the close box put back every result as it was when the picker opened.
// The opener declares the ten results first. MUTUAL and TABLAM are opened in
// handles of its own that close with it.
#include <memory>
#include <vector>

#include "platform/forms/picker_base.h"
#include "platform/report/table_dataset.h"
#include "platform/report/value.h"

namespace korvex::forms {
class PublicVariables;
}

namespace korvex::invoicing::forms {

class frm_mutual1 : public korvex::forms::PickerBase {
    Q_OBJECT
  public:
    // TableError when MUTUAL or TABLAM cannot be opened.
    explicit frm_mutual1(korvex::forms::PublicVariables& vars, QWidget* parent = nullptr);
    ~frm_mutual1() override;

    bool showingPlans() const { return plans_ != nullptr; }
    // Whether it closed on a plan chosen.
    bool planChosen() const { return planChosen_; }

  protected:
    void takeChoice(int row) override;
    void reject() override;  // Esc
    void closeEvent(QCloseEvent* e) override;

  private:
    void enter();
    void putBack();
    korvex::forms::PublicVariables& vars_;
    std::unique_ptr<report::ResultDataset> insurers_;
    std::unique_ptr<report::ResultDataset> plans_;
    std::vector<std::pair<std::string, report::Value>> opening_;
    bool planChosen_ = false;
};

}  // namespace korvex::invoicing::forms
