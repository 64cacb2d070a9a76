#pragma once
// "Configuracion Epson": the editor of the data-folder copy of conffis (the
// engine reads only its own copy). Two variants: the stand-alone program of
// the engine (with the pre-sale digit and the hints) and the main program's
// form (without them, over the gradient background).
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/forms/data_grid.h"
#include "platform/os/paths.h"
#include "platform/report/dataset.h"
#include "platform/table/table.h"

namespace korvex::engine::forms {

enum class ConfigVariant { StandAlone, MainProgram };

class fis_conepson : public QWidget {
    Q_OBJECT
  public:
    fis_conepson(const os::PathMapper& mapper, ConfigVariant variant, QWidget* parent = nullptr);

    // The rows as buffered (edits not yet saved).
    report::MemoryDataset& rows() { return rows_; }
    // Binds the boxes to row `row` of the grid.
    void setCurrentRow(int row);
    // "Grabar": asks, then writes every changed row; true when the form
    // ended. A failed save is told and the form stays open.
    bool grabar();
    // "Cerrar": ends without saving.
    void cerrar();
    // The row's record lock, taken as its editing starts and kept until the
    // save or the end of the form; another editor holding it brings the
    // standard prompt (Enter retries, Esc gives up). Taken, the row is read
    // again. False when given up: the row is not to be changed.
    bool lockRow(int row);

    QLineEdit* box(const char* field) const;
    korvex::forms::DataGrid* Grid1;
    QPushButton* Command1;  // Grabar
    QPushButton* Command2;  // Cerrar
    QPushButton* Command3;  // Seleccionar

  signals:
    void ended();

  private:
    void load();
    // Writes the changed rows; the reason when it could not.
    std::string save();
    void boxEdited(std::size_t column, const QString& text);

    const os::PathMapper& mapper_;
    ConfigVariant variant_;
    report::MemoryDataset rows_;
    report::MemoryDataset original_;
    std::vector<std::uint32_t> recnos_;
    std::vector<std::pair<std::string, QLineEdit*>> boxes_;
    int current_ = -1;
    // The conffis handle that holds the row locks (and writes the rows).
    std::optional<table::Table> table_;
    std::set<int> locked_;
    void refreshRow(int row, const QLineEdit* keep);
    void releaseLocks();

  protected:
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace korvex::engine::forms
