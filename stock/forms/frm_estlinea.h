#pragma once
// frm_estlinea, "Estadistica x Linea Productos": leaving "Producto" builds
// the candidate list `tlinea` (stock/core/tlinea.h) from the legacy folder's
// STOCK and opens the mark list frm_estlineav; the print sums the marked
// products' sales over the period from the MOVIM of the data-folder map's
// item-1 folder into `vend` and previews inf_estlinea over the marked rows.
#include <QDialog>
#include <memory>

#include "platform/forms/listing_form.h"
#include "platform/table/table.h"

namespace korvex::report {
class TableDataset;
}

namespace korvex::forms {
class DataGrid;
}

namespace korvex::stock::forms {

// "Productos": the marks of tlinea. A double click on the mark turns a
// blank into "X" and anything else into a blank; one character can also be
// typed; each mark is written to tlinea at once.
class frm_estlineav : public QDialog {
    Q_OBJECT
  public:
    frm_estlineav(table::Table& tlinea, QWidget* parent = nullptr);
    ~frm_estlineav() override;
    korvex::forms::DataGrid* grid() const { return grid_; }
    QPushButton* cerrar() const { return cerrar_; }
    // The double click on row `row`'s mark.
    void toggle(int row);

  private:
    std::unique_ptr<report::TableDataset> rows_;
    korvex::forms::DataGrid* grid_;
    QPushButton* cerrar_;
};

korvex::forms::ListingDeclaration frm_estlineaListing();

class frm_estlinea : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    explicit frm_estlinea(QWidget* parent = nullptr);
    korvex::forms::TextBox* producto() const { return entry_; }
    // Leaving "Producto": tlinea rebuilt (the marks dropped), the mark list.
    void buildList();
    // Command2.
    void print();

  private:
    korvex::forms::TextBox* entry_;
    bool built_ = false;
};

}  // namespace korvex::stock::forms
