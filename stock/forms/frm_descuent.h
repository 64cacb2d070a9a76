#pragma once
// `frm_descuent` ("Form1"): the discounts by section, DESCUENT in a grid of
// every field its own header holds. Each accepted cell is written at once
// under its row lock (the standard prompt); rows are neither added nor
// deleted. "Grabar" says "Porcentajes Modificados..!" only when every change
// went through, and closes; "Cerrar" closes, keeping what was written.
#include <QWidget>
#include <memory>
#include <set>
#include <utility>

#include "platform/table/table.h"

class QPushButton;

namespace korvex::report {
class TableDataset;
}
namespace korvex::forms {
class DataGrid;
}

namespace korvex::stock::forms {

class frm_descuent : public QWidget {
    Q_OBJECT
  public:
    // TableError when DESCUENT cannot be opened.
    explicit frm_descuent(QWidget* parent = nullptr);
    ~frm_descuent() override;

    korvex::forms::DataGrid* grid() const { return grid_; }
    QPushButton* grabar() const { return grabar_; }
    QPushButton* cerrar() const { return cerrar_; }

    void save();  // "Grabar"

  private:
    class Rows;
    table::Table descuent_;
    std::unique_ptr<Rows> rows_;
    korvex::forms::DataGrid* grid_;
    QPushButton* grabar_;
    QPushButton* cerrar_;
    // Cells whose last change was not written.
    std::set<std::pair<std::size_t, std::size_t>> unsaved_;
};

}  // namespace korvex::stock::forms
