#pragma once
#include <QDialog>

#include "platform/forms/data_grid.h"
#include "platform/report/dataset.h"
#include "platform/table/table.h"

class QPushButton;
class QTabWidget;

namespace korvex::forms {
class PublicVariables;
}

namespace korvex::stock::forms {

// "Seleccion Laboratorios": LABOR by name and by code on two pages. A choice
// sets `codlab_o`, `nomlab_o` and `vuelta` '1'; "Cerrar" or Esc sets `vuelta`
// '0', says "No Selecciono Ningun Laboratorio" and leaves the others.
class sel_laboratorio : public QDialog {
    Q_OBJECT
  public:
    sel_laboratorio(korvex::forms::PublicVariables& vars, table::Table& labor,
                    QWidget* parent = nullptr);

    bool run();  // true when a laboratory was chosen
    QTabWidget* pages() const { return pages_; }
    korvex::forms::DataGrid* grid(int page) const { return grids_[page]; }
    QPushButton* seleccionar(int page) const { return select_[page]; }
    QPushButton* cerrar(int page) const { return close_[page]; }

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void choose(int page);
    korvex::forms::PublicVariables& vars_;
    report::MemoryDataset byName_, byCode_;
    QTabWidget* pages_;
    korvex::forms::DataGrid* grids_[2];
    QPushButton* select_[2];
    QPushButton* close_[2];
    bool chosen_ = false;
};

}  // namespace korvex::stock::forms
