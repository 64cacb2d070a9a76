#pragma once
// "Proveedores": the supplier picker, PROVE by name on the page "Razon
// Social" and by code on the page "Código Proveedor", each page a snapshot of
// its own taken when the picker opens. "Seleccionar" on a page hands back
// `procod` and `proraz` of that page's row and sets `vuelta` "1"; "Cerrar"
// (or Esc) sets `vuelta` "0", keeps the earlier results and says "No
// Selecciono Ningun Proveedor". The caller declares the three variables.
#include <QDialog>
#include <memory>

#include "platform/forms/picker_base.h"
#include "platform/report/dataset.h"
#include "platform/table/table.h"

class QTabWidget;

namespace korvex::forms {
class PublicVariables;
}

namespace korvex::purchasing::forms {

class sel_proveedor : public QDialog {
    Q_OBJECT
  public:
    sel_proveedor(korvex::forms::PublicVariables& vars, table::Table& prove,
                  QWidget* parent = nullptr);
    ~sel_proveedor() override;

    bool run();  // true when a supplier was chosen
    QTabWidget* pages() const { return pages_; }
    // 0: "Razon Social", 1: "Código Proveedor".
    korvex::forms::DatasetPicker* page(int p) const { return pages_of_[p]; }

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

  private:
    report::MemoryDataset byName_, byCode_;
    QTabWidget* pages_;
    korvex::forms::DatasetPicker* pages_of_[2];
    bool chosen_ = false;
};

}  // namespace korvex::purchasing::forms
