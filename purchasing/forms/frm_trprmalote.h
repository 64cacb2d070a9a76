#pragma once
// "Control del PRMALOTE": the units of one product still in stock within a
// range of days, and the take-out of one of them (its own product's pack
// moves, then the unit is marked out; rules in
// purchasing/core/traceable_units.h). Opens only past the right-3 gate and
// with a marked printer configuration naming the data folder.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "platform/report/dataset.h"
#include "platform/table/table.h"

class QPushButton;

namespace korvex::forms {
class DataGrid;
class DateBox;
class TextBox;
}  // namespace korvex::forms

namespace korvex::purchasing::forms {

struct TraceShared;

class frm_trprmalote : public QWidget {
    Q_OBJECT
  public:
    // The menu's factory: the gate, then the folder and tables; nullptr when
    // the form does not open (the operator was told why).
    static QWidget* open(QWidget* mainWindow);
    ~frm_trprmalote() override;

    korvex::forms::TextBox* producto() const { return producto_; }
    korvex::forms::TextBox* nombre() const { return nombre_; }
    korvex::forms::TextBox* presentacion() const { return presenta_; }
    korvex::forms::DateBox* desde() const { return desde_; }
    korvex::forms::DateBox* hasta() const { return hasta_; }
    korvex::forms::DataGrid* grid() const { return grid_; }
    korvex::forms::TextBox* codAlfabeta() const { return cod_; }
    korvex::forms::TextBox* numSerie() const { return ser_; }
    QPushButton* buscarButton() const { return buscar_; }
    QPushButton* seleccionoButton() const { return selecciono_; }
    QPushButton* sacarloButton() const { return sacarlo_; }
    QPushButton* cerrarButton() const { return cerrar_; }

  private:
    frm_trprmalote(std::unique_ptr<TraceShared> shared, table::Table tmpmalot);
    void alfa();
    bool buscar(bool tell);
    void selecciono();
    void sacarlo();
    void limpia();

    std::unique_ptr<TraceShared> shared_;
    table::Table tmpmalot_;
    report::MemoryDataset rows_;
    korvex::forms::TextBox *producto_, *nombre_, *presenta_, *cod_, *ser_;
    korvex::forms::DateBox *desde_, *hasta_;
    korvex::forms::DataGrid* grid_;
    QPushButton *buscar_, *selecciono_, *sacarlo_, *cerrar_;
};

}  // namespace korvex::purchasing::forms
