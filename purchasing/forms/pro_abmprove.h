#pragma once
// "A.B.M. de Proveedores": the supplier master, one box per field of PROVE
// but propath, moved through and edited with the record buttons in code
// order. A blank code, a code another live row holds and deleting a supplier
// with vouchers are refused: vouchers, balances and both listings find the
// supplier by its code.
#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "platform/table/table.h"

namespace korvex::forms {
class RecordButtons;
class TextBox;
}  // namespace korvex::forms

namespace korvex::purchasing::forms {

class pro_abmprove : public QWidget {
    Q_OBJECT
  public:
    explicit pro_abmprove(QWidget* parent = nullptr);
    ~pro_abmprove() override;

    korvex::forms::RecordButtons* buttons() const { return buttons_; }
    // The box of a PROVE field ("PROCOD").
    korvex::forms::TextBox* box(const std::string& field) const;

  private:
    void show(const table::Record& row);
    void collect(table::Record& row) const;
    QString refuseSave(const table::Record& row, std::uint32_t recno);
    QString refuseDelete(std::uint32_t recno);

    std::optional<table::Table> prove_;
    std::map<std::string, korvex::forms::TextBox*> boxes_;
    std::map<std::string, QString> shownTexts_;  // what show() put in each box
    korvex::forms::RecordButtons* buttons_ = nullptr;
};

}  // namespace korvex::purchasing::forms
