#pragma once
// The record-navigation and editing button set bound to a form's table:
// "Primero", "Anterior", "Siguiente", "Ultimo" in the table's order in use,
// then "Agregar", "Editar" (which turns into "Grabar" and "Deshacer" while a
// row is being typed) and "Borrar". The form says how a row is shown, which
// boxes it edits, how the boxes become a record and what it refuses; the set
// does the rest.
//
// Writes keep these rules:
//   1. A new row is appended under the table's file lock, an edited or
//      deleted row changes under its record lock, both taken with the
//      LockWait the form gives (in korvex the standard prompt).
//   2. Under the lock the row is read again, the boxes are laid over it and
//      the form's refusal is asked then, so that the check sees what other
//      stations wrote up to that moment.
//   3. A lock given up or a refusal writes nothing; the boxes keep what was
//      typed, so that the operator can try again or undo.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/table/lock_wait.h"
#include "platform/table/record.h"
#include "platform/table/table.h"

class QPushButton;

namespace korvex::forms {

class RecordButtons : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { Browsing, Adding, Editing };

    struct Binding {
        // Shows `row` in the boxes (a blank record at the end of the table
        // and for a new row).
        std::function<void(const table::Record& row)> show;
        // Makes the boxes editable or read-only.
        std::function<void(bool editing)> setEditing;
        // Lays the boxes over `row`. A value that does not fit throws
        // TableError(ValueDoesNotFit).
        std::function<void(table::Record& row)> collect;
        // Why `row` is not saved (empty: it is); `recno` is 0 for a new row.
        std::function<QString(const table::Record& row, std::uint32_t recno)> refuseSave;
        // Why the current row is not deleted (empty: it is).
        std::function<QString(std::uint32_t recno)> refuseDelete;
        // How a refused lock is waited for.
        std::function<table::LockWait()> lockWait;
        // A write given up at the lock: the form tells the operator and logs it.
        std::function<void(const std::string& what)> gaveUp;
    };

    // `where` names the form in the error boundary ("pro_abmprove").
    RecordButtons(table::Table& table, Binding binding, std::string where,
                  QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    // Shows the current row again (after the form moved the table).
    void refresh();

    QPushButton* primero() const { return first_; }
    QPushButton* anterior() const { return prev_; }
    QPushButton* siguiente() const { return next_; }
    QPushButton* ultimo() const { return last_; }
    QPushButton* agregar() const { return add_; }
    QPushButton* editar() const { return edit_; }
    QPushButton* grabar() const { return save_; }
    QPushButton* deshacer() const { return undo_; }
    QPushButton* borrar() const { return delete_; }

  signals:
    // After every move, save, undo and delete.
    void moved();

  private:
    void move(const std::function<void()>& step);
    void startAdding();
    void startEditing();
    void save();
    void undo();
    void remove();
    void setMode(Mode m);
    bool fill(table::Record& row);  // collect; false when a value is refused
    bool refused(const table::Record& row, std::uint32_t recno);

    table::Table& table_;
    Binding binding_;
    std::string where_;
    Mode mode_ = Mode::Browsing;
    QPushButton *first_, *prev_, *next_, *last_, *add_, *edit_, *save_, *undo_, *delete_;
};

}  // namespace korvex::forms
