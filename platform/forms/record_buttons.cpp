/*
 * Drives a table from a row of buttons: moving through records, adding, editing and deleting, with
 * the form's fields reached through the Binding callbacks. A mode decides which buttons show and
 * which actions run. Adding and editing take no lock while the user types; save() locks, checks
 * and writes, and remove() asks before it locks. A failed lock or a refused value leaves the mode
 * as it was, so the typed input stays for another try. After a finished action refresh() shows the
 * current record and emits moved().
 */
#include "platform/forms/record_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/table/errors.h"
#include "platform/table/operator_text.h"

namespace korvex::forms {

namespace {

const QString kDeleteQuestion = QStringLiteral("Borra el Registro Si/No");
const QString kValueRefused = QStringLiteral("VALOR NO VALIDO: ");

// Lets go of a record or file lock on every way out.
class HeldLock {
  public:
    // Takes over a lock that is already held; it does not lock. Build it only after lockFile() or
    // lockRecord() succeeded.
    HeldLock(table::Table& t, std::uint32_t recno) : table_(t), recno_(recno) {}
    ~HeldLock() {
        if (recno_ == 0)
            table_.unlockFile();
        else
            table_.unlockRecord(recno_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

  private:
    table::Table& table_;
    std::uint32_t recno_;  // 0: the file lock
};

}  // namespace

RecordButtons::RecordButtons(table::Table& table, Binding binding, std::string where,
                             QWidget* parent)
    : QWidget(parent), table_(table), binding_(std::move(binding)), where_(std::move(where)) {
    setObjectName(QStringLiteral("abm"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const QString& caption, const char* name, auto action) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        // The place name for the error boundary, for example "<where>.Grabar". The lambda keeps
        // its own copies of it and of the action, since both locals are gone by the time of a
        // click.
        const std::string at = where_ + "." + name;
        connect(b, &QPushButton::clicked, this,
                [this, at, action] { guarded(at, [&] { action(); }); });
        return b;
    };
    first_ =
        button(QStringLiteral("Primero"), "Primero", [this] { move([this] { table_.first(); }); });
    prev_ = button(QStringLiteral("Anterior"), "Anterior", [this] {
        move([this] {
            // A step past the start falls back to the first record, so the form does not stay on a
            // blank one; "Siguiente" does the same at the end.
            if (!table_.prev())
                table_.first();
        });
    });
    next_ = button(QStringLiteral("Siguiente"), "Siguiente", [this] {
        move([this] {
            if (!table_.next())
                table_.last();
        });
    });
    last_ = button(QStringLiteral("Ultimo"), "Ultimo", [this] { move([this] { table_.last(); }); });
    add_ = button(QStringLiteral("Agregar"), "Agregar", [this] { startAdding(); });
    edit_ = button(QStringLiteral("Editar"), "Editar", [this] { startEditing(); });
    save_ = button(QStringLiteral("Grabar"), "Grabar", [this] { save(); });
    undo_ = button(QStringLiteral("Deshacer"), "Deshacer", [this] { undo(); });
    delete_ = button(QStringLiteral("Borrar"), "Borrar", [this] { remove(); });
    // Needs the nine buttons to exist, so it comes last. It also calls the form's setEditing, if
    // there is one.
    setMode(Mode::Browsing);
}

void RecordButtons::refresh() {
    // Before the first or after the last record, as in an empty table, there is no row to read and
    // the fields are shown blank.
    binding_.show(table_.eof() || table_.bof() ? table_.blankRecord() : table_.record());
    emit moved();
}

void RecordButtons::move(const std::function<void()>& step) {
    if (mode_ != Mode::Browsing)
        return;
    step();
    refresh();
}

void RecordButtons::setMode(Mode m) {
    mode_ = m;
    const bool browsing = m == Mode::Browsing;
    for (QPushButton* b : {first_, prev_, next_, last_, add_, edit_, delete_})
        b->setVisible(browsing);
    save_->setVisible(!browsing);
    undo_->setVisible(!browsing);
    if (binding_.setEditing)
        binding_.setEditing(!browsing);
}

void RecordButtons::startAdding() {
    if (mode_ != Mode::Browsing)
        return;
    setMode(Mode::Adding);
    // The table itself does not move, so undo() can return to the record that was current before.
    binding_.show(table_.blankRecord());
}

void RecordButtons::startEditing() {
    if (mode_ != Mode::Browsing || table_.eof() || table_.bof())
        return;
    setMode(Mode::Editing);
}

bool RecordButtons::fill(table::Record& row) {
    try {
        binding_.collect(row);
        return true;
    } catch (const table::TableError& e) {
        // Just a value that does not fit its field is put to the user, who can correct it. Other
        // table errors go on to the boundary around the click.
        if (e.code() != table::ErrorCode::ValueDoesNotFit)
            throw;
        interaction().tell(kValueRefused + QString::fromStdString(table::operatorText(e)),
                           kMensajeDelSistema, Icon::Warning);
        return false;
    }
}

bool RecordButtons::refused(const table::Record& row, std::uint32_t recno) {
    // An empty text means no objection, and so does a missing callback. A new row has no number
    // yet and is passed as 0.
    const QString why = binding_.refuseSave ? binding_.refuseSave(row, recno) : QString();
    if (why.isEmpty())
        return false;
    interaction().tell(why, kMensajeDelSistema, Icon::Warning);
    return true;
}

void RecordButtons::save() {
    const table::LockWait wait =
        binding_.lockWait ? binding_.lockWait() : table::LockWait::tryOnce();
    if (mode_ == Mode::Adding) {
        table::Record row = table_.blankRecord();
        if (!fill(row))
            return;
        // Appending needs the whole file, not a record lock. The input is collected before this,
        // so a value that does not fit costs no lock.
        if (!table_.lockFile(wait)) {
            if (binding_.gaveUp)
                binding_.gaveUp(
                    "el registro nuevo no se agrego: la tabla esta en uso por otro usuario");
            return;
        }
        // Declared outside the block so that the number survives it: the lock is released before
        // the form moves to the new record.
        std::uint32_t appended = 0;
        {
            HeldLock held(table_, 0);
            if (refused(row, 0))
                return;
            appended = table_.append(row);
        }
        setMode(Mode::Browsing);
        table_.goTo(appended);
        refresh();
        return;
    }
    if (mode_ != Mode::Editing)
        return;
    const std::uint32_t recno = table_.recno();
    if (!table_.lockRecord(recno, wait)) {
        if (binding_.gaveUp)
            binding_.gaveUp("el registro " + std::to_string(recno) +
                            " no se modifico: esta en uso por otro usuario");
        return;
    }
    {
        HeldLock held(table_, recno);
        table_.goTo(recno);  // rule 2: what other stations wrote up to now
        if (table_.isDeleted()) {
            interaction().tell(QStringLiteral("EL REGISTRO FUE BORRADO EN OTRA TERMINAL"),
                               kMensajeDelSistema, Icon::Warning);
        } else {
            // Read again under the lock, then overlaid with the form's input: fields that
            // collect() leaves alone keep what other stations wrote meanwhile. A return from here
            // releases the lock and stays in editing.
            table::Record row = table_.record();
            if (!fill(row) || refused(row, recno))
                return;
            table_.goTo(recno);  // the refusal may have moved the table
            table_.write(row);
        }
    }
    // Also reached when the record turned out to be deleted, as there is nothing left to edit.
    setMode(Mode::Browsing);
    table_.goTo(recno);
    // Moves off a deleted record to the next one, or to the last if none follows.
    if (table_.isDeleted() && !table_.next())
        table_.last();
    refresh();
}

void RecordButtons::undo() {
    if (mode_ == Mode::Browsing)
        return;
    // There is no lock to release, since save() takes one only for its own duration.
    setMode(Mode::Browsing);
    refresh();
}

void RecordButtons::remove() {
    if (mode_ != Mode::Browsing || table_.eof() || table_.bof())
        return;
    const std::uint32_t recno = table_.recno();
    if (binding_.refuseDelete) {
        // Asked first without a lock, so the user is not made to confirm a deletion that would be
        // refused anyway.
        const QString why = binding_.refuseDelete(recno);
        // The check may have moved the table; without this the form and the table could disagree
        // about the current record.
        table_.goTo(recno);
        if (!why.isEmpty()) {
            interaction().tell(why, kMensajeDelSistema, Icon::Warning);
            return;
        }
    }
    if (!interaction().askYesNo(kDeleteQuestion, kMensajeDelSistema, Answer::No))
        return;
    if (!table_.lockRecord(recno,
                           binding_.lockWait ? binding_.lockWait() : table::LockWait::tryOnce())) {
        if (binding_.gaveUp)
            binding_.gaveUp("el registro " + std::to_string(recno) +
                            " no se borro: esta en uso por otro usuario");
        return;
    }
    {
        HeldLock held(table_, recno);
        // Asked again under the lock: a station may have written what makes
        // the row needed since the question.
        const QString why = binding_.refuseDelete ? binding_.refuseDelete(recno) : QString();
        // Back to the record to delete, as deleteRecord() takes no number and works on the current
        // one.
        table_.goTo(recno);
        if (!why.isEmpty()) {
            interaction().tell(why, kMensajeDelSistema, Icon::Warning);
            return;
        }
        // Another station may have deleted it while the question was open; then there is nothing
        // to do but move on.
        if (!table_.isDeleted())
            table_.deleteRecord();
    }
    if (!table_.next())
        table_.last();
    refresh();
}

}  // namespace korvex::forms
