#pragma once
// "Productos a Pedir": the shortage list (FALTAS with STOCK, identical rows as
// one line, in name order), its quantity and level written back to every
// row a line stands for that still holds the value read, and products added
// by troquel, barcode or name. Rules in purchasing/core/orders.h.
#include <QWidget>
#include <memory>

#include "platform/table/table.h"
#include "purchasing/forms/order_entry.h"

class QPushButton;

namespace korvex::forms {
class DataGrid;
class TextBox;
}  // namespace korvex::forms

namespace korvex::purchasing::forms {

class ShortageRows;

class ped_pedido1 : public QWidget {
    Q_OBJECT
  public:
    explicit ped_pedido1(QWidget* parent = nullptr);
    ~ped_pedido1() override;

    korvex::forms::DataGrid* grid() const { return grid_; }
    korvex::forms::TextBox* entry() const { return entry_; }
    QPushButton* cerrar() const { return cerrar_; }
    QPushButton* borrar() const { return borrar_; }
    QPushButton* actualizar() const { return actualizar_; }
    QPushButton* agregar() const { return agregar_; }
    QPushButton* faltaAlta() const { return alta_; }
    QPushButton* faltaNormal() const { return normal_; }
    // Whether line `row` is painted red (its level is "1").
    bool isRed(int row) const;
    void setNamePicker(NamePicker picker) { picker_ = std::move(picker); }

    // Reads the list again ("Actualizar"), keeping the current line's place.
    void reread();

  private:
    void write(std::size_t row, std::string_view field, const table::Value& value);
    void setLevel(const char* level);
    void enter();

    table::Table stock_, faltas_;
    std::unique_ptr<ShortageRows> rows_;
    NamePicker picker_;
    korvex::forms::DataGrid* grid_;
    korvex::forms::TextBox* entry_;
    QPushButton *cerrar_, *borrar_, *actualizar_, *agregar_, *alta_, *normal_;
};

}  // namespace korvex::purchasing::forms
