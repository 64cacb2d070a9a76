#pragma once
// "Visualiza Pedidos": one wholesaler's generated orders, the lines of the
// order picked (each typed value written to its table at once, lines added
// by the product entry rule, removed and brought back), and the wholesaler's
// order text file in \oldsys\prg\pedidos. Rules in purchasing/core/orders.h.
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/table/table.h"
#include "purchasing/forms/order_entry.h"

class QPushButton;
class QTabWidget;

namespace korvex::report {
class ResultDataset;
class TableDataset;
}  // namespace korvex::report

namespace korvex::forms {
class DataGrid;
class KorvexBar;
class TextBox;
}  // namespace korvex::forms

namespace korvex::purchasing::forms {

class ped_ges051n : public QWidget {
    Q_OBJECT
  public:
    explicit ped_ges051n(QWidget* parent = nullptr);
    ~ped_ges051n() override;

    korvex::forms::TextBox* codDrogueria() const { return code_; }
    korvex::forms::TextBox* drogueria() const { return name_; }
    korvex::forms::TextBox* nroPedido() const { return number_; }
    QTabWidget* pages() const { return pages_; }
    korvex::forms::DataGrid* orders() const { return orders_; }
    korvex::forms::DataGrid* lines() const { return lines_; }
    QPushButton* seleccionar() const { return seleccionar_; }
    QPushButton* agregar() const { return agregar_; }
    QPushButton* borrar() const { return borrar_; }
    QPushButton* txtDrog() const { return txt_; }
    korvex::forms::TextBox* entry() const { return entry_; }
    korvex::forms::KorvexBar* bar() const { return bar_; }
    void setNamePicker(NamePicker picker) { picker_ = std::move(picker); }
    // The order table open on the detail page, if any.
    table::Table* order() { return order_ ? &*order_ : nullptr; }

  private:
    void choose();
    void pick();
    void showLines();
    void enter();
    void remove();
    void writeFile();

    table::Table stock_, drogueri_, pedinro_;
    std::optional<Wholesaler> chosen_;
    std::optional<table::Table> order_;
    std::string orderArchenv_;  // of the wholesaler the open order was picked under
    std::unique_ptr<report::ResultDataset> orderList_;
    std::unique_ptr<report::TableDataset> orderLines_;
    std::optional<std::uint32_t> lastRemoved_;  // Borrar again restores it
    bool reloading_ = false;
    NamePicker picker_;
    korvex::forms::TextBox *code_, *name_, *number_, *entry_;
    QTabWidget* pages_;
    korvex::forms::DataGrid *orders_, *lines_;
    QPushButton *seleccionar_, *agregar_, *borrar_, *txt_;
    korvex::forms::KorvexBar* bar_;
};

}  // namespace korvex::purchasing::forms
