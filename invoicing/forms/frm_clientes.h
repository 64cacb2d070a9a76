#pragma once
// frm_clientes ("Selecciono Clientes"): the customers whose name begins with
// the public `cdcl`, in name order, with the one under the cursor shown in
// full (code, name, address, the twelve month balances and their total, the
// three authorised persons, the limit and the state). Only Enter or
// "Seleccionar" on a row chooses: it sets `wclicod`, `wclinom`, `wclidom`,
// `wclilim`, `wcliest`, `wcliest2`, which the opener declares first; Esc and
// "Cerrar" leave them as they were. Modal, without a close box; CLIENTE
// opened in a handle of its own that closes with the picker.
#include <QLineEdit>
#include <array>
#include <memory>

#include "platform/forms/picker_base.h"
#include "platform/report/table_dataset.h"

namespace korvex::forms {
class PublicVariables;
}

namespace korvex::invoicing::forms {

namespace detail {
// The rows, built before the picker's grid and outliving it.
struct CustomerRows {
    std::unique_ptr<report::ResultDataset> customers;
};
}  // namespace detail

class frm_clientes : private detail::CustomerRows, public korvex::forms::DatasetPicker {
    // No Q_OBJECT: moc needs the QObject base first, and the rows must be
    // built before the picker; nothing here needs signals of its own.
  public:
    // TableError when CLIENTE cannot be opened.
    explicit frm_clientes(korvex::forms::PublicVariables& vars, QWidget* parent = nullptr);

    QLineEdit* codigo() const { return codigo_; }
    QLineEdit* razonSocial() const { return nombre_; }
    QLineEdit* domicilio() const { return domicilio_; }
    QLineEdit* mes(int month) const { return months_.at(static_cast<std::size_t>(month - 1)); }
    QLineEdit* total() const { return total_; }
    QLineEdit* autorizada(int n) const { return autorizadas_.at(static_cast<std::size_t>(n - 1)); }
    QLineEdit* limite() const { return limite_; }
    QLineEdit* estado() const { return estado_; }

  private:
    void follow();
    QLineEdit *codigo_, *nombre_, *domicilio_, *total_, *limite_, *estado_;
    std::array<QLineEdit*, 12> months_{};
    std::array<QLineEdit*, 3> autorizadas_{};
};

}  // namespace korvex::invoicing::forms
