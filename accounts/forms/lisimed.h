#pragma once
// The IMED analysis: `lisimed` ("Listado Mov.Imed") explodes the approved
// PAMI prescriptions of a period from every source table GUIA lists into
// IMEDHIST, which it holds for exclusive use, emptied at every opening;
// each run tells the source it reads, shows the rows in a browse window and
// previews lisImed over them. `lisimed2` ("Carga Rutas Imed") edits GUIA.
#include <QWidget>
#include <memory>

#include "platform/forms/listing.h"
#include "platform/report/table_dataset.h"
#include "platform/table/table.h"

class QPushButton;

namespace korvex::forms {
class DataGrid;
}

namespace korvex::accounts::forms {

inline const QString kImedhistInUse = QStringLiteral(
    "IMEDHIST.DBF está en uso en otro puesto: el análisis IMED no se puede abrir ahora.");

// The form, or null when IMEDHIST is held by another workstation (told;
// IMEDHIST untouched). IMEDHIST is created when missing. `paths` maps the
// work folder and the sources' paths (nullptr: the program's mapper).
QWidget* open_lisimed(korvex::forms::ListingServices services = korvex::forms::listingServices(),
                      const os::PathMapper* paths = nullptr);

class lisimed2 : public QWidget {
    Q_OBJECT
  public:
    // Opens GUIA of the work folder shared (created when missing).
    explicit lisimed2(const os::PathMapper* paths = nullptr, QWidget* parent = nullptr);

    korvex::forms::DataGrid* grid() const { return grid_; }
    QPushButton* agregar() const { return agregar_; }
    QPushButton* borrar() const { return borrar_; }
    QPushButton* cerrar() const { return cerrar_; }

  private:
    void add();
    void remove();

    std::unique_ptr<table::Table> guia_;
    std::unique_ptr<report::TableDataset> rows_;
    korvex::forms::DataGrid* grid_;
    QPushButton* agregar_;
    QPushButton* borrar_;
    QPushButton* cerrar_;
};

}  // namespace korvex::accounts::forms
