#pragma once
// cli_reparticion: the workplace picker the statements and customer listings
// open to restrict a run to one workplace. It lists the "REP" rows of TABLA
// in table order (REPARTI) and hands back the highlighted `tabdat` in
// `selrepa`, exactly as stored, trailing blanks included, so that a caller
// compares it with CLIENTE.clitrab byte for byte. "Aceptar" or Enter is the
// only way out: there is no close box, and Esc does nothing. With no
// workplace rows "Aceptar" hands back an empty text. The caller declares
// `selrepa` (one blank) before it opens the picker.
#include <memory>
#include <string_view>

#include "platform/forms/picker_base.h"
#include "platform/os/paths.h"
#include "platform/report/dataset.h"

namespace korvex::accounts::forms {

class cli_reparticion : public korvex::forms::PickerBase {
    Q_OBJECT
  public:
    // Opens its own handle on TABLA in `folder` (Windows-style) and reads the
    // workplace rows; TableError when TABLA cannot be opened.
    cli_reparticion(korvex::forms::PublicVariables& vars, std::string_view folder,
                    const os::PathMapper& paths, QWidget* parent = nullptr);
    // REPARTI: `tabdat` and `tabcod` of the workplace rows, in table order.
    const report::MemoryDataset& reparti() const { return *reparti_; }
    QPushButton* aceptar() const { return seleccionar(); }

  protected:
    void takeChoice(int row) override;
    void reject() override;  // Esc and the window manager's close: not a way out

  private:
    cli_reparticion(korvex::forms::PublicVariables& vars,
                    std::unique_ptr<report::MemoryDataset> rows, QWidget* parent);
    void acceptEmpty();
    std::unique_ptr<report::MemoryDataset> reparti_;
    korvex::forms::PublicVariables& vars_;
};

}  // namespace korvex::accounts::forms
