#pragma once
// The pickers' base: a small modal list without a window close box. The
// caller declares the public variables the picker fills, opens it and tests
// chosen() when it has closed. "Seleccionar" or Enter on a row fills the
// results from that row; "Cerrar" or Esc leaves them as they were.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/forms/data_grid.h"
#include "platform/forms/error_boundary.h"

class QPushButton;

namespace korvex::forms {

class PublicVariables;

class PickerBase : public QDialog {
    Q_OBJECT
  public:
    PickerBase(const QString& caption, QWidget* parent = nullptr);

    // Shows the picker modally; true when a row was chosen.
    bool run();
    bool chosen() const { return chosen_; }
    DataGrid* list() const { return list_; }
    QPushButton* seleccionar() const { return select_; }
    QPushButton* cerrar() const { return close_; }

  protected:
    // Hands the chosen row to the public variables; runs only on a choice.
    virtual void takeChoice(int row) = 0;
    // What "Cerrar" does besides closing (a picker whose flag says "no
    // choice"); nothing by default.
    virtual void leftWithoutChoice() {}

    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    void choose();
    DataGrid* list_;
    QPushButton* select_;
    QPushButton* close_;
    bool chosen_ = false;
};

// A picker over a dataset that copies fields of the chosen row into public
// variables, and optionally sets a flag variable either way.
class DatasetPicker : public PickerBase {
    Q_OBJECT
  public:
    struct Result {
        std::string field;
        std::string variable;
    };
    struct Flag {
        std::string variable;  // empty: no flag
        std::string chosen;
        std::string left;  // empty: the flag is left as it was
    };
    DatasetPicker(const QString& caption, const report::Dataset& rows,
                  std::vector<GridColumn> columns, std::vector<Result> results,
                  PublicVariables& vars, Flag flag = {}, QWidget* parent = nullptr);

  protected:
    void takeChoice(int row) override;
    void leftWithoutChoice() override;

  private:
    const report::Dataset& rows_;
    std::vector<Result> results_;
    PublicVariables& vars_;
    Flag flag_;
};

}  // namespace korvex::forms
