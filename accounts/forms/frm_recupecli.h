#pragma once
// frm_recupecli, "Recupero Clientes Borrados": the one screen that shows
// deleted customers. Its list is CLIENTE's deleted rows with every field
// after the deletion mark, the only cell that can be changed: clearing it
// recalls the customer (every screen sees it again), setting it deletes the
// customer again, each one record under its lock with the standard prompt
// (Esc writes nothing). A recall whose code a live customer holds is refused
// with a message naming the code. A recalled row stays in the list, its
// mark cleared, until the list is read again. The run button
// (`buscoclientes`) shows the deleted customers read-only in a browse window
// over a handle of its own; the list is read again when that window closes.
// Only this screen's own handles show deleted rows.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/paths.h"
#include "platform/report/table_dataset.h"
#include "platform/table/table.h"

namespace korvex::forms {
class DataGrid;
class KorvexBar;
}  // namespace korvex::forms

namespace korvex::accounts::forms {

// The refusal of a recall over a live customer of the same code.
QString recallRefusedText(const QString& clicod);

class frm_recupecli : public QWidget {
    Q_OBJECT
  public:
    // CLIENTE from the first of `folders` (Windows-style) that holds it;
    // TableError NotFound when none does, or as Table::open.
    explicit frm_recupecli(std::vector<std::string> folders, const os::PathMapper* paths = nullptr,
                           QWidget* parent = nullptr);
    // The screen as the menu opens it: the default folder, then the folder
    // of the data-folder map's item 2.
    static QWidget* open(QWidget* parent = nullptr);

    korvex::forms::DataGrid* list() const { return list_; }
    korvex::forms::KorvexBar* bar() const { return bar_; }
    const report::TableDataset& rows() const { return *rows_; }

    void buscoclientes();
    // Reads the deleted rows again: recalled ones leave the list.
    void refresh();

  private:
    void refuseRecallOverLive(const table::Record& record, bool deleting);

    const os::PathMapper* paths_;
    std::vector<std::string> folders_;
    std::filesystem::path file_;
    std::unique_ptr<table::Table> cliente_;  // the list's handle, deleted rows shown
    std::unique_ptr<table::Table> live_;     // deleted rows hidden: who holds a code
    std::unique_ptr<report::TableDataset> rows_;
    korvex::forms::DataGrid* list_;
    korvex::forms::KorvexBar* bar_;
};

}  // namespace korvex::accounts::forms
