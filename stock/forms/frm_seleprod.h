#pragma once
// The product and laboratory pickers stock and prices offers the whole
// system. Each is modal and without a close box; only Enter or "Seleccionar"
// on a row chooses, and only a choice writes the picker's results. "Cerrar"
// and Esc choose nothing, whatever row is under the cursor: a cancel that
// chose would receive or order the wrong product.
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/forms/picker_base.h"
#include "stock/forms/owned_rows.h"

class QLineEdit;

namespace korvex::forms {
class PublicVariables;
}

namespace korvex::stock::forms {

// "Seleccion del Producto": products whose name begins with `prip`, with
// their active ingredient and pharmacological action. Results `wcod`,
// `wnom`, `wpres`, `wlab`, `wprec`, `wcodbar`, `wsecc` (declared by the
// opener). Opens its own handles on STOCK, MONO_DRO and ACCIONF, each from
// the first of `folders` that holds it, so the opener's positions stay.
class frm_seleprod : private detail::OwnedRows, public korvex::forms::DatasetPicker {
    // No Q_OBJECT: moc needs the QObject base first, and the owned rows
    // must be built before the picker; nothing here needs its own signals.
  public:
    frm_seleprod(korvex::forms::PublicVariables& vars,
                 const std::vector<std::filesystem::path>& folders, QWidget* parent = nullptr);
    // The data folder \oldsys\prg\dbf, then the counter program's folder.
    static std::vector<std::filesystem::path> defaultFolders();

    QLineEdit* troquel() const { return troquel_; }
    QLineEdit* codBarras() const { return codBarras_; }
    QLineEdit* monodroga() const { return monodroga_; }
    QLineEdit* accionFarm() const { return accion_; }

  private:
    void follow();
    QLineEdit *troquel_, *codBarras_, *monodroga_, *accion_;
};

}  // namespace korvex::stock::forms
