/*
 * Edits the conffis rows through a buffer. load() fills rows_ and keeps a second copy in
 * original_; the boxes and the grid both change rows_, and the differences between the two decide
 * what save() writes. A row is locked through table_ when its editing starts, and lockRow() then
 * merges in what the file holds by that time. rows_, original_ and recnos_ share row numbers, and
 * the columns follow the table's field order, so none of them can be reordered alone.
 */
#include "engine/forms/fis_conepson.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/core/settings.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/codepage.h"
#include "platform/table/operator_text.h"
#include "platform/table/table.h"

namespace korvex::engine::forms {

namespace {

using korvex::forms::interaction;

// `field` is the column name and also becomes the box's object name; `hint` is shown in the
// stand-alone variant only.
struct BoxDef {
    const char* field;
    const char* label;
    const char* hint;
};

// The order here is the order on the form. A column the table lacks gets no box, and ID has no
// entry, so it appears in the grid alone.
const BoxDef kBoxes[] = {
    {"MODELO", "Modelo", "Modelo del Controlador Fiscal "},
    {"SIGLA", "Sigla", "Sigla interna para usar el controlador que corresponda"},
    {"PUERTO", "Puerto Com", "puerto COM del que vamos a Usar com1,com2,com3 etc"},
    {"VELOCIDAD", "Veloc./Direccion", "Velocidad del Puerto COM = 9600"},
    {"PUNTOV", "Punto Venta", "Punto de Venta 1,2,3,4,etc"},
    {"PPREVTA", "Pprevta", "Punto Inicio de la Preventa - por defecto = 0"},
    {"TIEMPO", "Tiempo Llamadas", "Tiempo de Espera Optimo=800"},
    {"RUTAFISCAL", "Ruta Fiscal", "Ruta de donde va a buscar el archivo para imprimir"},
    {"RUTADBF", "Ruta Servidor", "Ruta de la Base de Datos"},
    {"MARCA", "Marca", "Marca X del cual va a seleccionar"},
};

// Carries a number over as whole units and a scale, with no floating point: 12.50 travels as 1250
// with scale 2. load() and lockRow() both convert through here, so their values can be compared
// for equality.
report::Value toValue(const table::Table& t, int field) {
    const table::FieldDef& def = t.fields()[static_cast<std::size_t>(field)].def;
    if (def.type == table::FieldType::Numeric) {
        table::Decimal d = t.getDecimal(field);
        return report::Value::number(
            report::Decimal::of(static_cast<std::int64_t>(d.units()), d.scale()));
    }
    // Every type but Numeric is handled as text, without its right-hand padding and in UTF-8;
    // save() converts it back to code page 1252.
    return report::Value::text(os::cp1252ToUtf8(table::trimRight(t.getString(field))));
}

// The width kept here later limits what the boxes accept.
report::Column columnOf(const table::FieldDef& def) {
    report::Column c;
    c.name = def.name;
    c.type = def.type == table::FieldType::Numeric ? report::ColumnType::Number
                                                   : report::ColumnType::Text;
    c.width = def.length;
    c.decimals = def.decimals;
    return c;
}

std::filesystem::path conffisFile(const os::PathMapper& mapper) {
    return mapper.mapFile(tables::kDataConffisPath, ".dbf");
}

}  // namespace

fis_conepson::fis_conepson(const os::PathMapper& mapper, ConfigVariant variant, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mapper_(mapper),
      variant_(variant) {
    setObjectName(QStringLiteral("fis_conepson"));
    setWindowTitle(QStringLiteral("Configuracion Epson"));
    const bool standAlone = variant_ == ConfigVariant::StandAlone;
    if (!standAlone)
        korvex::forms::degrades(this);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    Grid1 = new korvex::forms::DataGrid;
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Grid1);
    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("Grabar"));
    Command2 = new QPushButton(QStringLiteral("Cerrar"));
    Command3 = new QPushButton(QStringLiteral("Seleccionar"));
    if (standAlone) {
        Command1->setToolTip(QStringLiteral("Grabar las Modificaciones"));
        Command2->setToolTip(QStringLiteral("Cerrar el Formulario"));
    }
    for (QPushButton* b : {Command1, Command2, Command3})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Must come before the boxes and the grid, which are built from the columns that load() puts
    // into rows_.
    korvex::forms::guarded("fis_conepson.Load", [this] { load(); });

    for (const BoxDef& b : kBoxes) {
        // The main program's variant cannot change the pre-sale digit.
        if (!standAlone && std::string_view(b.field) == "PPREVTA")
            continue;
        auto col = rows_.columnIndex(b.field);
        if (!col)
            continue;
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(b.field));
        const report::Column& c = rows_.columns()[*col];
        // The limit is the largest number that fits the column: width 4 gives 10000 - 1 = 9999.
        // From width 9 up it stays at 999999999, since ten nines would overflow an int.
        if (c.type == report::ColumnType::Number)
            edit->setValidator(new QIntValidator(0, c.width >= 9 ? 999999999 : [&] {
                int m = 1;
                for (int i = 0; i < c.width; ++i)
                    m *= 10;
                return m - 1;
            }(), edit));
        else
            edit->setMaxLength(c.width);
        if (standAlone)
            edit->setToolTip(QString::fromUtf8(b.hint));
        form->addRow(QString::fromUtf8(b.label), edit);
        boxes_.emplace_back(b.field, edit);
        std::size_t column = *col;
        // editingFinished also fires when a box is left unchanged, so boxEdited() compares before
        // it does anything.
        connect(edit, &QLineEdit::editingFinished, this,
                [this, column, edit] { boxEdited(column, edit->text()); });
        // The row is locked at the first key, not at the save: two editors
        // would otherwise overwrite each other.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            // Only the operator's typing emits textEdited; setText() does not, so refilling the
            // boxes never asks for a lock.
            if (current_ < 0 || locked_.count(current_))
                return;
            // With the lock, the other boxes are refreshed and this one keeps the key just typed.
            // Without it, setCurrentRow() puts the buffered value back over that key.
            if (lockRow(current_))
                refreshRow(current_, edit);
            else
                setCurrentRow(current_);
        });
    }

    std::vector<korvex::forms::GridColumn> columns;
    const char* headings[][2] = {
        {"ID", "Id"},         {"MODELO", "Modelo"},         {"SIGLA", "Sigla"},
        {"PUERTO", "Puerto"}, {"VELOCIDAD", "Velocidad"},   {"PUNTOV", "Puntov"},
        {"TIEMPO", "Tiempo"}, {"RUTAFISCAL", "Rutafiscal"}, {"RUTADBF", "Rutadbf"},
        {"MARCA", "Marca"}};
    for (auto& h : headings)
        if (rows_.columnIndex(h[0]))
            columns.push_back({h[0], QString::fromLatin1(h[1]), false});
    // The grid works on rows_ itself, so a cell edit lands in the same buffer the boxes use. After
    // a direct rows_.setValue(), reload() is needed to bring the view up to date.
    Grid1->setEditableDataset(&rows_, columns);
    connect(Grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { setCurrentRow(now.row()); });
    connect(Grid1->datasetModel(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from) {
                int row = from.row();
                // The edited cell is already in rows_ at this point. lockRow() therefore sees it
                // differ from original_ and keeps it while it refreshes the rest of the row.
                if (row >= 0 && !locked_.count(row)) {
                    if (!lockRow(row)) {
                        // Given up: the cell goes back to what the form read.
                        for (std::size_t c = 0; c < rows_.columns().size(); ++c)
                            rows_.setValue(static_cast<std::size_t>(row), c,
                                           original_.value(static_cast<std::size_t>(row), c));
                    }
                    // Put off to the next turn of the event loop, because the model is still in
                    // the middle of emitting dataChanged. It is needed after a successful lock
                    // too, which may have brought in newer values.
                    QTimer::singleShot(0, this, [this] { Grid1->datasetModel()->reload(); });
                }
                setCurrentRow(current_);
            });
    if (rows_.rowCount() > 0)
        Grid1->setCurrentRow(0);
    // Called directly as well, so the boxes are filled without relying on a signal from the grid;
    // with no rows, -1 empties and disables them.
    setCurrentRow(rows_.rowCount() > 0 ? 0 : -1);

    connect(Command1, &QPushButton::clicked, this,
            [this] { korvex::forms::guarded("fis_conepson.Command1", [this] { grabar(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { cerrar(); });
    // "Seleccionar" has no action.

    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Takes no locks: the handle lives only for this read, and recnos_ remembers where each row came
// from. recnos_ is appended to and not cleared, so this must run only once per form.
void fis_conepson::load() {
    table::Table t = table::Table::open(conffisFile(mapper_));
    std::vector<report::Column> columns;
    for (const auto& f : t.fields())
        columns.push_back(columnOf(f.def));
    rows_ = report::MemoryDataset(columns);
    for (bool on = t.first(); on; on = t.next()) {
        std::vector<report::Value> row;
        for (int i = 0; i < static_cast<int>(t.fields().size()); ++i)
            row.push_back(toValue(t, i));
        rows_.addRow(std::move(row));
        recnos_.push_back(t.recno());
    }
    original_ = rows_;
}

// Gives null for a column without a box, such as PPREVTA in the main program's variant.
QLineEdit* fis_conepson::box(const char* field) const {
    for (const auto& [name, edit] : boxes_)
        if (name == field)
            return edit;
    return nullptr;
}

// Calling it with the row already current drops unsaved box text and shows the buffer again, which
// is how a refused lock is undone. A row out of range empties and disables the boxes. The column
// lookup needs no test, since boxes exist only for columns that were found.
void fis_conepson::setCurrentRow(int row) {
    current_ = row;
    for (const auto& [name, edit] : boxes_) {
        auto col = rows_.columnIndex(name);
        bool on = row >= 0 && static_cast<std::size_t>(row) < rows_.rowCount();
        edit->setEnabled(on);
        edit->setText(
            on ? QString::fromStdString(rows_.value(static_cast<std::size_t>(row), *col).display())
               : QString());
    }
}

korvex::table::LockWait lockPromptFor(const QString& what) {
    return korvex::forms::lockPrompt(korvex::forms::retryLine(what));
}

bool fis_conepson::lockRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= recnos_.size())
        return false;
    // Returning here also skips the merge below, which is done once, when the lock is taken.
    if (locked_.count(row))
        return true;
    // Opened at the first lock and then kept, because the locks are held through this handle.
    if (!table_)
        table_.emplace(table::Table::open(conffisFile(mapper_)));
    if (!table_->lockRecord(recnos_[static_cast<std::size_t>(row)],
                            lockPromptFor(QStringLiteral("INTENTANDO GRABAR.....CONFFIS.DBF..")))) {
        return false;
    }
    locked_.insert(row);
    // Another editor may have saved it since the form read it: what this
    // operator has not changed takes the row as it is now.
    table_->goTo(recnos_[static_cast<std::size_t>(row)]);
    auto r = static_cast<std::size_t>(row);
    for (int i = 0; i < static_cast<int>(table_->fields().size()); ++i) {
        auto c = static_cast<std::size_t>(i);
        report::Value now = toValue(*table_, i);
        // Must be compared before original_ is updated. Say TIEMPO was read as 800 and another
        // editor saved 900: an untouched cell becomes 900, while a cell changed to 700 stays 700.
        // original_ becomes 900 either way, so the 700 still counts as a change to save.
        if (rows_.value(r, c) == original_.value(r, c))
            rows_.setValue(r, c, now);
        original_.setValue(r, c, now);
    }
    return true;
}

// `keep` is the box being typed in: its text is not in rows_ yet and would be lost if it were
// refilled.
void fis_conepson::refreshRow(int row, const QLineEdit* keep) {
    Grid1->datasetModel()->reload();
    if (row != current_)
        return;
    for (const auto& [name, edit] : boxes_) {
        if (edit == keep)
            continue;
        auto col = rows_.columnIndex(name);
        edit->setText(
            QString::fromStdString(rows_.value(static_cast<std::size_t>(row), *col).display()));
    }
}

// The set and the handle are cleared together; a row left in locked_ would make lockRow() report a
// lock that is no longer held. The next lockRow() opens the table again.
void fis_conepson::releaseLocks() {
    if (table_)
        table_->unlockAll();
    locked_.clear();
    table_.reset();
}

// Frees the rows however the window is closed. After cerrar() or a clean save the locks are
// already gone, and a second release finds no table and changes nothing.
void fis_conepson::closeEvent(QCloseEvent* e) {
    releaseLocks();
    QWidget::closeEvent(e);
}

// Moves a box's text into the buffer; the file is not written until save().
void fis_conepson::boxEdited(std::size_t column, const QString& text) {
    if (current_ < 0 || static_cast<std::size_t>(current_) >= rows_.rowCount())
        return;
    const report::Column& c0 = rows_.columns()[column];
    // Tested before any lock is asked for, so stepping through the boxes locks nothing. Numbers
    // are compared without surrounding blanks, text exactly.
    bool same = (c0.type == report::ColumnType::Number)
                    ? text.trimmed() ==
                          QString::fromStdString(
                              rows_.value(static_cast<std::size_t>(current_), column).display())
                              .trimmed()
                    : text.toStdString() ==
                          rows_.value(static_cast<std::size_t>(current_), column).display();
    if (same)
        return;  // left without a change
    // Typing has normally locked the row already. This covers a change that arrives without it,
    // and keeps the box concerned out of the refresh.
    if (!locked_.count(current_)) {
        if (!lockRow(current_)) {
            setCurrentRow(current_);  // given up: nothing changes
            return;
        }
        refreshRow(current_, box(rows_.columns()[column].name.c_str()));
    }
    const report::Column& c = rows_.columns()[column];
    report::Value v;
    if (c.type == report::ColumnType::Number) {
        // An emptied number box counts as 0.
        auto d =
            report::Decimal::parse(text.trimmed().isEmpty() ? "0" : text.trimmed().toStdString());
        if (!d)
            return;  // the validator lets no other text through
        v = report::Value::number(*d);
    } else {
        v = report::Value::text(text.toStdString());
    }
    rows_.setValue(static_cast<std::size_t>(current_), column, v);
    Grid1->datasetModel()->reload();
}

// Goes row by row, and a row that fails does not stop the next ones. Returns one line of text per
// failed row, empty when all went well; an error on opening the table is thrown to grabar().
std::string fis_conepson::save() {
    if (!table_)
        table_.emplace(table::Table::open(conffisFile(mapper_)));
    // The same handle lockRow() uses. Since it is open by now, lockRow() does not replace it and
    // this reference stays valid.
    table::Table& t = *table_;
    std::string problems;
    for (std::size_t r = 0; r < rows_.rowCount(); ++r) {
        bool changed = false;
        for (std::size_t c = 0; c < rows_.columns().size(); ++c)
            changed = changed || !(rows_.value(r, c) == original_.value(r, c));
        if (!changed)
            continue;
        try {
            std::uint32_t recno = recnos_[r];
            // Returns at once for a row locked during editing; a row changed through rows() gets
            // its lock only here.
            if (!lockRow(static_cast<int>(r))) {
                problems += "fila " + std::to_string(r + 1) + ": bloqueada por otro programa\n";
                continue;
            }
            t.goTo(recno);
            table::Record updated = t.record();
            // All columns are set, not only the changed ones; the merge in lockRow() has already
            // given the untouched ones the file's values. A value that is neither number nor text
            // leaves the record's own.
            for (std::size_t c = 0; c < rows_.columns().size(); ++c) {
                const report::Value& v = rows_.value(r, c);
                const std::string& name = rows_.columns()[c].name;
                if (v.kind() == report::Value::Kind::Number)
                    updated.setDecimal(name,
                                       table::Decimal(v.asNumber().units, v.asNumber().decimals));
                else if (v.kind() == report::Value::Kind::Text)
                    updated.setString(name, os::utf8ToCp1252(v.asText()));
            }
            t.write(updated);
            // Written: a later save need not write it again.
            for (std::size_t c = 0; c < rows_.columns().size(); ++c)
                original_.setValue(r, c, rows_.value(r, c));
        } catch (const std::exception& e) {
            problems += "fila " + std::to_string(r + 1) + ": " + table::operatorText(e) + "\n";
        }
    }
    // After any failure the locks stay, so the operator can correct and retry with the rows still
    // held.
    if (problems.empty())
        releaseLocks();
    return problems;
}

// Answering No skips the save but still ends the form, and the edits are dropped. Only a failed
// save returns false.
bool fis_conepson::grabar() {
    bool yes = interaction().askYesNo(QStringLiteral("¿Confirma los Datos?"),
                                      QStringLiteral("Corbelin"), korvex::forms::Answer::No);
    if (yes) {
        std::string problems;
        try {
            problems = save();
        } catch (const std::exception& e) {
            // Row errors come back as text from save(); this catches what it throws, such as a
            // failure to open the table.
            problems = table::operatorText(e);
        }
        if (!problems.empty()) {
            // The edits stay on show, so the operator can try again.
            interaction().tell(QStringLiteral("NO SE GRABARON LOS DATOS:\n") +
                               QString::fromStdString(problems));
            return false;
        }
    }
    // close() runs closeEvent() before it returns, so the locks are released by the time `ended`
    // is emitted.
    close();
    emit ended();
    return true;
}

void fis_conepson::cerrar() {
    releaseLocks();
    close();
    emit ended();
}

}  // namespace korvex::engine::forms
