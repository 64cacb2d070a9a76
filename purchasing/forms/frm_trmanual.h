#pragma once
// "Ingreso Manual de PRODUCTO TRAZABLES": one traceable unit at a time, by a
// scanned DataMatrix code, a barcode or the product's name, with the
// supplier's voucher kept across units (rules in
// purchasing/core/traceable_units.h and datamatrix.h). Opens only past the
// right-3 gate and with a marked printer configuration.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "platform/forms/boxes.h"
#include "platform/table/table.h"

class QComboBox;
class QPushButton;

namespace korvex::purchasing::forms {

struct TraceShared;

// The entry box: a scanner sends the group separator as Ctrl+] or as a key
// whose text is U+001D, and a line edit drops both; the box puts U+001D in.
class ScanBox : public korvex::forms::TextBox {
    Q_OBJECT
  public:
    using TextBox::TextBox;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class frm_trmanual : public QWidget {
    Q_OBJECT
  public:
    static QWidget* open(QWidget* mainWindow);
    ~frm_trmanual() override;

    QComboBox* tipoIngreso() const { return tipo_; }
    ScanBox* entry() const { return entry_; }
    korvex::forms::TextBox* nombre() const { return nombre_; }
    korvex::forms::TextBox* gtin() const { return gtin_; }
    korvex::forms::TextBox* serie() const { return serie_; }
    korvex::forms::TextBox* lote() const { return lote_; }
    korvex::forms::DateBox* vence() const { return vence_; }
    korvex::forms::TextBox* cod() const { return cod_; }
    korvex::forms::TextBox* razon() const { return razon_; }
    korvex::forms::TextBox* ptoVta() const { return pto_; }
    korvex::forms::TextBox* nroCpbt() const { return nro_; }
    QPushButton* limpiarButton() const { return limpiar_; }
    QPushButton* ingresarButton() const { return ingresar_; }
    QPushButton* cerrarButton() const { return cerrar_; }

  private:
    frm_trmanual(std::unique_ptr<TraceShared> shared, table::Table workf0);
    void left();
    void ingmatrix();
    void barcode(const std::string& code, bool clearUnit);
    void alfa();
    void chooseSupplier();
    void ingresar();
    void limpiar();
    std::string mode() const;

    std::unique_ptr<TraceShared> shared_;
    table::Table workf0_;
    QComboBox* tipo_;
    ScanBox* entry_;
    korvex::forms::TextBox *nombre_, *presenta_, *gtin_, *serie_, *lote_, *cod_, *razon_, *pto_,
        *nro_;
    korvex::forms::DateBox* vence_;
    QPushButton *limpiar_, *ingresar_, *cerrar_;
};

}  // namespace korvex::purchasing::forms
