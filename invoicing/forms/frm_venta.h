#pragma once
// frm_venta ("Ventas  korvex"): the counter-sale screen, a prototype. The
// operator names a seller, optionally a customer and an insurer with a
// plan, and builds product lines (by troquel, barcode or name) in the work
// cursor `mitemp`, with the sub-total and the amount to pay. It reads STOCK,
// VENDE, CLIENTE, MUTUAL and TABLAM (shared, from \oldsys\prg\dbf then
// \oldsys\prg\wventas, deleted rows hidden) and writes no table and no
// file: its lines go when it closes. "Imprimir", the second insurer, cards,
// agreements and the insurer's share have no behaviour yet. Nothing in the
// menu opens it: `korvex --run frm_venta`.
//
// The pickers hand their results back through the public variables the
// screen declares when it opens (every one blank, so that a first picker
// closed without a choice shows blanks).
#include <QWidget>
#include <functional>
#include <memory>

#include "invoicing/core/counter_sale.h"
#include "platform/table/table.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvex::forms {
class DataGrid;
class TextBox;
}  // namespace korvex::forms

namespace korvex::invoicing::forms {

class frm_venta : public QWidget {
    Q_OBJECT
  public:
    // How the screen opens its pickers; each reads and writes the program's
    // public variables. Tests put doubles in their place.
    struct Pickers {
        std::function<void()> clientes;  // frm_clientes
        std::function<void()> mutual1;   // frm_mutual1
        std::function<void()> seleprod;  // frm_seleprod
    };
    static Pickers realPickers();

    // TableError when a table cannot be opened.
    explicit frm_venta(Pickers pickers = realPickers(), QWidget* parent = nullptr);
    ~frm_venta() override;

    korvex::forms::TextBox* vendedor() const { return vendedor_; }
    QLineEdit* nombreVendedor() const { return vendedorNombre_; }
    korvex::forms::TextBox* cliente() const { return cliente_; }
    QLineEdit* nombreCliente() const { return clienteNombre_; }
    korvex::forms::TextBox* mutual() const { return mutual_; }
    QLineEdit* nombreMutual() const { return mutualNombre_; }
    QLineEdit* plan() const { return plan_; }
    QLineEdit* porcentajePlan() const { return planPorcentaje_; }
    korvex::forms::TextBox* producto() const { return producto_; }
    korvex::forms::DataGrid* grid() const { return grid_; }
    QLineEdit* subTotal() const { return subTotal_; }
    QLineEdit* totalAbonar() const { return total_; }
    QPushButton* agregar() const { return agregar_; }
    QPushButton* borrar() const { return borrar_; }
    QPushButton* imprimir() const { return imprimir_; }
    QPushButton* cerrar() const { return cerrar_; }
    const counter_sale::Mitemp& mitemp() const { return mitemp_; }

    // What leaving each box, Enter and Esc in the product entry, and
    // "Borrar" do.
    void sellerLeft();
    void customerLeft();
    void insurerLeft();
    void productEntered();
    void productDiscarded();
    void deleteLine();

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    class Lines;
    void declarePublics();
    void showTotals();
    void linesChanged();
    void showInsurer();
    Pickers pickers_;
    table::Table stock_;
    table::Table vende_;
    table::Table clienteTable_;
    table::Table mutualTable_;
    counter_sale::Mitemp mitemp_;
    std::unique_ptr<Lines> lines_;
    korvex::forms::TextBox* vendedor_;
    QLineEdit* vendedorNombre_;
    korvex::forms::TextBox* cliente_;
    QLineEdit* clienteNombre_;
    korvex::forms::TextBox* mutual_;
    QLineEdit* mutualNombre_;
    QLineEdit* plan_;
    QLineEdit* planPorcentaje_;
    korvex::forms::TextBox* producto_;
    korvex::forms::DataGrid* grid_;
    QLineEdit* subTotal_;
    QLineEdit* total_;
    QPushButton* agregar_;
    QPushButton* borrar_;
    QPushButton* imprimir_;
    QPushButton* cerrar_;
    bool centred_ = false;
};

}  // namespace korvex::invoicing::forms
