#pragma once
// `caj_caj01` ("Consulta Diaria por Departamentos"): the daily cash of one
// cash (cash date and number, preset to the open cash): "Consulta" sums its
// headers by department and payment kind with the collections of RECAJA
// and shows the amounts; "Listar" previews caj_caj01 over the workplace
// credits of the cash date, with the headers of that "Consulta" beside
// them, under the heading of that "Consulta"'s type and point. Four buttons
// of its own instead of the button bar; no close box.
#include <QWidget>
#include <map>
#include <optional>

#include "accounts/core/caj01_cash.h"
#include "platform/forms/listing.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvex::forms {
class DateBox;
class TextBox;
}  // namespace korvex::forms

namespace korvex::accounts::forms {

// The amounts shown, in the order of the form's grid.
enum class Caj01Amount {
    CashMedicines,
    CashPerfumery,
    AccountMedicines,
    AccountPerfumery,
    CardMedicines,
    CardPerfumery,
    Medicines,
    Perfumery,
    Insurers,
    Surcharges,
    Discounts,
    Total,
    CashTotal,
    AccountTotal,
    CardTotal,
    AccountCollections,
    CardCollections,
};

class caj_caj01 : public QWidget {
    Q_OBJECT
  public:
    // Reads the shift row (the default folder, then the legacy data folder;
    // TableError when it is in neither) into the selection. `paths` maps
    // the tables' folders (nullptr: the program's).
    explicit caj_caj01(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                       const os::PathMapper* paths = nullptr, QWidget* parent = nullptr);

    korvex::forms::DateBox* fechaCaja() const { return fecha_; }
    korvex::forms::TextBox* nroCaja() const { return nro_; }
    QComboBox* tipoInforme() const { return tipo_; }
    QComboBox* puntoVta() const { return punto_; }
    QPushButton* consulta() const { return consulta_; }
    QPushButton* listar() const { return listar_; }
    QPushButton* configImp() const { return config_; }
    QPushButton* cerrar() const { return cerrar_; }
    QString amount(Caj01Amount which) const;
    // What the last "Listar" previewed, for tests.
    const std::optional<korvex::forms::ListingRun>& lastRun() const { return lastRun_; }

  private:
    void typeChosen();
    void pointChosen();
    void query();
    void list();
    korvex::forms::PublicVariables& vars() const;
    korvex::forms::Interaction& ui() const;
    Caj02mType chosenType() const;
    int chosenPoint() const;

    korvex::forms::ListingServices services_;
    const os::PathMapper* paths_;
    korvex::forms::DateBox* fecha_;
    korvex::forms::TextBox* nro_;
    QComboBox* tipo_;
    QComboBox* punto_;
    QPushButton* consulta_;
    QPushButton* listar_;
    QPushButton* config_;
    QPushButton* cerrar_;
    std::map<Caj01Amount, QLineEdit*> amounts_;

    // The last "Consulta": its headers, and what "Listar" hands with them.
    struct Query {
        table::Result tdiario;
        Caj02mType type;
        int point;
        int numerof;
        std::string cashDate;
        std::string cashNro;  // stored bytes, padded to two
    };
    std::optional<Query> last_;
    int numerof_ = 0;
    std::optional<korvex::forms::ListingRun> lastRun_;
};

}  // namespace korvex::accounts::forms
