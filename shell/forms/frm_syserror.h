#pragma once
// `frm_syserror` ("Control de SysError"): the error log in a grid, and
// "Borrar" to empty it. The log is open shared while the form shows it, so
// that every station and both programs go on recording errors; "Borrar"
// takes exclusive use only for the moment it empties the log, and when
// another program has the log open it says so and deletes nothing.
#include <QWidget>
#include <filesystem>
#include <optional>

#include "platform/forms/data_grid.h"
#include "platform/report/dataset.h"
#include "platform/table/table.h"

class QPushButton;

namespace korvex::shell::forms {

inline const QString kLogHeldElsewhere = QStringLiteral(
    "El registro de errores SYS_ERR está abierto en otro programa o puesto.\n"
    "No se borró ningún dato; vuelva a intentarlo cuando lo cierren.");

class frm_syserror : public QWidget {
    Q_OBJECT
  public:
    // Opens the log at `log` shared; TableError when it cannot be opened.
    explicit frm_syserror(std::filesystem::path log, QWidget* parent = nullptr);

    korvex::forms::DataGrid* grid() const { return grid_; }
    QPushButton* borrar() const { return borrar_; }
    QPushButton* cerrar() const { return cerrar_; }
    // Reads the log again into the grid.
    void reload();

  private:
    void clearLog();
    std::filesystem::path path_;
    std::optional<table::Table> log_;
    report::MemoryDataset rows_;
    korvex::forms::DataGrid* grid_;
    QPushButton* borrar_;
    QPushButton* cerrar_;
};

// Opens the form over the log found in the default folder, then the legacy
// data folder.
QWidget* openSysErrorViewer(QWidget* mainWindow);

}  // namespace korvex::shell::forms
