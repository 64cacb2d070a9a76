#pragma once
// `frm_cargastock2` ("Carga Stock"): a loading sheet, tmpcagasto in the
// workstation's work folder \korvex\data (emptied at each opening), one
// product a row by troquel, barcode or name (the lookup rule, its name
// candidates in WORKF0 held exclusively and shown by frm_selestock), with a
// quantity and the product's name, presentation, price, barcode and stock.
// It never writes STOCK or CRITICO. A supplier can be chosen for the sheet.
// Opened by name only: no menu bar leads to it.
#include <QWidget>
#include <memory>

#include "platform/table/table.h"

class QLineEdit;
class QPushButton;

namespace korvex::forms {
class DataGrid;
class TextBox;
}  // namespace korvex::forms

namespace korvex::stock::forms {

class frm_cargastock2 : public QWidget {
    Q_OBJECT
  public:
    // TableError when a table cannot be made or opened (WORKF0 held by
    // another form, STOCK or PROVE missing).
    explicit frm_cargastock2(QWidget* parent = nullptr);
    ~frm_cargastock2() override;

    korvex::forms::DataGrid* grid() const { return grid_; }
    QPushButton* buscarProveedor() const { return proveedor_; }
    QLineEdit* codProveedor() const { return procod_; }
    QLineEdit* razonSocial() const { return proraz_; }
    QPushButton* nuevo() const { return new_; }
    QPushButton* borrar() const { return delete_; }
    QPushButton* command5() const { return command5_; }
    QPushButton* cerrar() const { return close_; }
    table::Table& sheet() { return sheet_; }

    void chooseSupplier();
    void newRow();
    // "delete", or a double click in "Cant": the current row goes, then the
    // browse window.
    void deleteRow();
    void browse();  // "Command5"
    // What leaving "Nombre" with `entry` does to sheet row `row` (0-based).
    void lookUp(std::size_t row, const std::string& entryCp1252);

  private:
    class Rows;
    void refresh();
    table::Table sheet_;
    table::Table workf0_;
    table::Table stock_;
    table::Table prove_;
    std::unique_ptr<Rows> rows_;
    korvex::forms::DataGrid* grid_;
    QPushButton* proveedor_;
    QLineEdit* procod_;
    QLineEdit* proraz_;
    QLineEdit* blank4_;
    korvex::forms::TextBox* blank1_;
    QLineEdit* blank12_;
    QPushButton* new_;
    QPushButton* delete_;
    QPushButton* command5_;
    QPushButton* close_;
};

}  // namespace korvex::stock::forms
