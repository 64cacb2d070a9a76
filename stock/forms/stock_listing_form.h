#pragma once
// What sto_difer, frm_sto04 and frm_sto04t share: the section chosen once
// through "Buscar" (the code table's 'SEC' rows), the percentage
// "Dif.Público/Farmacia", the comment nobody reads, the button bar, and the
// run: the units-per-pack repair of STOCK, TSTO04 selected
// (stock/core/valued_stock.h) and the layout previewed over it. The public
// variables `spro`, `nsec`, `fri` and `sumastock` are declared when the form
// opens and stay after it closes.
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/table/table.h"
#include "stock/core/valued_stock.h"

class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace korvex::forms {
class KorvexBar;
}

namespace korvex::stock::forms {

class StockListingForm : public QWidget {
    Q_OBJECT
  public:
    QLineEdit* seccion() const { return seccion_; }
    QLineEdit* nombreSeccion() const { return nombreSeccion_; }
    QPushButton* buscar() const { return buscar_; }
    QDoubleSpinBox* porcentaje() const { return porcentaje_; }
    QLineEdit* comentario() const { return comentario_; }
    korvex::forms::KorvexBar* bar() const { return bar_; }
    // The rows of the last run that reached the layout or the empty message.
    std::size_t lastCount() const { return lastCount_; }

    // "Buscar": the section list, while no section is chosen.
    void chooseSection();
    // Command2.
    void run();

  protected:
    struct Listed {
        table::Table table;
        bool repair;  // the live STOCK: rule R6 writes it first
    };
    StockListingForm(const char* name, const QString& caption, StockListing listing,
                     const char* layout, QWidget* parent);
    // Where a form adds its own rows of widgets.
    QFormLayout* fields() const { return fields_; }
    // The table to list; nullopt after the form told why there is none.
    virtual std::optional<Listed> openListed();
    // STOCK of the data folder, to list and repair.
    static Listed liveStock();

  private:
    std::string name_;
    StockListing listing_;
    std::string layout_;
    QFormLayout* fields_;
    QLineEdit* seccion_;
    QLineEdit* nombreSeccion_;
    QPushButton* buscar_;
    QDoubleSpinBox* porcentaje_;
    QLineEdit* comentario_;
    korvex::forms::KorvexBar* bar_;
    std::size_t lastCount_ = 0;
    bool sectionChosen_ = false;
};

// A file that cannot be listed: the operator is told what is missing, the
// SYS_ERR row says why.
void tellNotListable(const std::string& procedure, const std::string& file,
                     const std::string& detail, int errorNumber);

}  // namespace korvex::stock::forms
