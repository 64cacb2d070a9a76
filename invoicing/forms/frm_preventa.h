#pragma once
// `frm_preventa` ("Visualizo Pre-Venta"): the pending pre-sales of the open
// cash, one of them shown with its customer, insurer, card and lines, and
// from there printed as invoice A or B, closed without printer at a MATRIZ
// site, or closed as "0I" by "Estado" after a login with right 22. Modeless;
// it ends only with "Salir".
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "invoicing/core/printing/presale_view.h"
#include "platform/report/dataset.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace korvex::report {
class ResultDataset;
}
namespace korvex::forms {
class DataGrid;
}

namespace korvex::invoicing::forms {

inline constexpr const char* kPreventaSwitch = "c:\\korvex\\data\\preventa";
inline constexpr const char* kPreventaWork = "c:\\korvex\\data\\mimovim";
inline constexpr const char* kPreventaData = "\\oldsys\\prg\\dbf";

class frm_preventa : public QWidget {
    Q_OBJECT
  public:
    // Reads the shift, the printer configuration and the list source, and
    // builds the list; TableError when a table cannot be read.
    explicit frm_preventa(QWidget* parent = nullptr);
    ~frm_preventa() override;

    QTabWidget* pages() const { return pages_; }
    korvex::forms::DataGrid* list() const { return list_; }
    korvex::forms::DataGrid* lines() const { return lines_; }
    QPushButton* actualizar() const { return actualizar_; }
    QPushButton* visualiza() const { return visualiza_; }
    QPushButton* facturar() const { return facturar_; }
    QPushButton* volver() const { return volver_; }
    QPushButton* estado() const { return estado_; }
    QPushButton* salir() const { return salir_; }
    // What is being printed ("IMPRIMIENDO PREVENTA 0001-57..."); empty otherwise.
    QLabel* printingLine() const { return printing_; }
    QLineEdit* fechaCaja() const { return fechaCaja_; }
    QLineEdit* nroCaja() const { return nroCaja_; }
    QLineEdit* cliente() const { return cliente_; }
    QLineEdit* obraSocial() const { return obraSocial_; }
    QLineEdit* porDto() const { return porDto_; }
    QLineEdit* tarjeta() const { return tarjeta_; }
    QLineEdit* totalAbonar() const { return total_; }
    const std::vector<printing::PendingRow>& pending() const { return rows_; }
    const std::optional<printing::ShownPresale>& shown() const { return shown_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    QWidget* buildListPage();
    QWidget* buildShowPage();
    void rebuildList();
    void onVisualiza();
    void onFacturar();
    void onEstado();
    void onVolver();
    void backToList();
    void clearShowPage();
    VoucherFolder folder() const;
    CloseContext closeContext(const std::string& where) const;

    // Read at opening.
    std::string port_, sigla_;
    int puntov_ = 0, pprevta_ = 0;
    ListMode mode_ = ListMode::FromVouchers;
    std::string cashDate_;

    std::vector<printing::PendingRow> rows_;
    report::MemoryDataset listRows_;
    std::unique_ptr<report::ResultDataset> lineRows_;
    std::optional<printing::ShownPresale> shown_;
    bool leaving_ = false;

    QLineEdit *fechaCaja_, *nroCaja_;
    QTabWidget* pages_;
    QLabel* printing_ = nullptr;
    QWidget* showPage_ = nullptr;
    korvex::forms::DataGrid* list_ = nullptr;
    korvex::forms::DataGrid* lines_ = nullptr;
    QPushButton *actualizar_ = nullptr, *visualiza_ = nullptr;
    QPushButton *facturar_ = nullptr, *volver_ = nullptr, *estado_ = nullptr, *salir_ = nullptr;
    QLineEdit *fecha_ = nullptr, *hora_ = nullptr, *comprob_ = nullptr, *vend_ = nullptr;
    QLineEdit *cliente_ = nullptr, *clienteNombre_ = nullptr, *cuenta_ = nullptr;
    QLineEdit *obraSocial_ = nullptr, *obraNombre_ = nullptr, *porDto_ = nullptr;
    QLineEdit *tarjeta_ = nullptr, *tarjetaNombre_ = nullptr, *total_ = nullptr;
};

}  // namespace korvex::invoicing::forms
