#pragma once
// `frm_pasacoberturas` ("Pasaje  Coberturas de Drovel a Zep"): the coverage
// export drovel.txt of the legacy data folder imported into DIBA there.
// DIBA is taken for exclusive use and emptied as the form opens, and held
// until it closes, so one workstation imports at a time; "Procesar" reads
// the file with a progress window and closes the form at the end.
#include <QWidget>
#include <optional>

#include "platform/table/table.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvex::accounts::forms {

inline const QString kDibaInUse =
    QStringLiteral("DIBA.DBF está en uso en otro puesto: no se puede importar ahora.");

class frm_pasacoberturas : public QWidget {
    Q_OBJECT
  public:
    // The menu's factory: DIBA held by another workstation is told and
    // nothing opens (null), DIBA untouched. DIBA is created when missing.
    static QWidget* open(QWidget* mainWindow);

    explicit frm_pasacoberturas(table::Table diba, QWidget* parent = nullptr);

    QLineEdit* entrada() const { return input_; }
    QLineEdit* salida() const { return output_; }
    QLabel* contador() const { return counter_; }
    QLineEdit* registro() const { return record_; }
    QPushButton* procesar() const { return procesar_; }
    QPushButton* cerrar() const { return cerrar_; }

  private:
    void process();
    void stop(const QString& message);

    std::optional<table::Table> diba_;
    QLineEdit* input_;
    QLineEdit* output_;
    QLabel* counter_;
    QLineEdit* record_;
    QPushButton* procesar_;
    QPushButton* cerrar_;
};

}  // namespace korvex::accounts::forms
