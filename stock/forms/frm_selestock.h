#pragma once
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/forms/picker_base.h"
#include "stock/forms/owned_rows.h"

namespace korvex::forms {
class PublicVariables;
}

namespace korvex::stock::forms {

// "Seleccion de Productos" over the candidate table WORKF0 the caller filled
// and holds open: its fields in the table's order under the seven headings.
// A choice stores worcod in `vecpro` and leaves WORKF0 on the chosen row.
class frm_selestock : private detail::OwnedTableRows, public korvex::forms::DatasetPicker {
    // No Q_OBJECT: moc needs the QObject base first, and the owned rows
    // must be built before the picker; nothing here needs its own signals.
  public:
    frm_selestock(korvex::forms::PublicVariables& vars, table::Table& workf0,
                  QWidget* parent = nullptr);

  protected:
    void takeChoice(int row) override;

  private:
    table::Table& workf0_;
};

}  // namespace korvex::stock::forms
