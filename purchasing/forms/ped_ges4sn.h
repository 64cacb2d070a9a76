#pragma once
// "Generacion Pedidos": the order of one wholesaler for one section of the
// shortage list, or for all ("T"). The rule is generateOrder
// (purchasing/core/orders.h); the screen chooses, runs and tells.
#include <QWidget>
#include <optional>

#include "platform/table/table.h"
#include "purchasing/core/orders.h"

namespace korvex::forms {
class KorvexBar;
class TextBox;
}  // namespace korvex::forms

namespace korvex::purchasing::forms {

class ped_ges4sn : public QWidget {
    Q_OBJECT
  public:
    explicit ped_ges4sn(QWidget* parent = nullptr);

    korvex::forms::TextBox* codDrogueria() const { return code_; }
    korvex::forms::TextBox* drogueria() const { return name_; }
    korvex::forms::TextBox* nroPedido() const { return number_; }
    korvex::forms::TextBox* rubro() const { return rubro_; }
    korvex::forms::KorvexBar* bar() const { return bar_; }

  private:
    void choose();
    void show(const std::optional<Wholesaler>& w);
    void generate();

    table::Table stock_, faltas_, drogueri_, pedinro_;
    std::optional<Wholesaler> chosen_;
    korvex::forms::TextBox *code_, *name_, *number_, *rubro_;
    korvex::forms::KorvexBar* bar_;
};

}  // namespace korvex::purchasing::forms
