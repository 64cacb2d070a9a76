#pragma once
// "Tipo Cpbt": the supplier voucher-type picker over a snapshot of COM_PROV
// by name (tcomprov). "Seleccionar" hands back `tipo`, `descrip`, `multip`
// and sets `vuelta1` "1"; "Cerrar" sets `vuelta1` "0", keeps the earlier
// results and says "No Selecciono Ningun Comprobante". The caller declares
// the four variables.
#include <memory>

#include "platform/forms/picker_base.h"
#include "platform/report/dataset.h"
#include "platform/table/table.h"

namespace korvex::purchasing::forms {

class sel_comprov : public korvex::forms::DatasetPicker {
    Q_OBJECT
  public:
    sel_comprov(korvex::forms::PublicVariables& vars, table::Table& comProv,
                QWidget* parent = nullptr);
    // The snapshot the list shows; its row of the choice is the one chosen.
    const report::MemoryDataset& tcomprov() const { return *tcomprov_; }

  protected:
    void leftWithoutChoice() override;

  private:
    sel_comprov(korvex::forms::PublicVariables& vars, std::unique_ptr<report::MemoryDataset> rows,
                QWidget* parent);
    std::unique_ptr<report::MemoryDataset> tcomprov_;
};

}  // namespace korvex::purchasing::forms
