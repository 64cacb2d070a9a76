/*
 * Presents a dataset as a table and carries typed cells back to it. Binding resolves each grid
 * column to a field index once, and reading, flags and writing all go through that index. A typed
 * cell runs from setData, which parses it by field type, to write, which stores it inside the
 * error boundary and then has the view read the cell again. Refusals travel by signal to the grid,
 * which tells the operator. The grid measures its columns after each binding and hands out spare
 * width on each resize. The rows are borrowed, so they must outlive their binding.
 */
#include "platform/forms/data_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/report/table_dataset.h"

namespace korvex::forms {

using report::ColumnType;
using report::Value;

namespace {

// Decided by name alone, whatever the column's type; data() and flags() both branch on it and must
// agree.
bool isMark(const report::Column& c) {
    return c.name == report::kDeletionMark;
}

}  // namespace

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(const report::Dataset* rows, std::vector<GridColumn> columns) {
    beginResetModel();
    rows_ = rows;
    // flags() and write() go by this pointer; left over from an earlier editable binding, it would
    // keep cells writable and send values to the old rows.
    editable_ = nullptr;
    bind(std::move(columns));
    endResetModel();
}

void DatasetModel::setEditableDataset(report::EditableDataset* rows,
                                      std::vector<GridColumn> columns) {
    beginResetModel();
    // Both pointers name the same object: reads go through rows_, writes through editable_.
    rows_ = rows;
    editable_ = rows;
    bind(std::move(columns));
    endResetModel();
}

// Fills columns_ and fields_ in step, so one grid column number indexes both. Without rows both
// stay empty and the model has no columns.
void DatasetModel::bind(std::vector<GridColumn> columns) {
    columns_.clear();
    fields_.clear();
    if (!rows_) {
        return;
    }
    // The headings are left empty here; the loop below fills them from the field names.
    if (columns.empty()) {
        for (const auto& c : rows_->columns()) {
            columns.push_back({c.name, {}, false});
        }
    }
    for (GridColumn& c : columns) {
        auto idx = rows_->columnIndex(c.field);
        if (!idx) {
            // A grid bound to a field its rows lack is a fault of the form.
            throw std::invalid_argument("grid column " + c.field + " is not a field of its rows");
        }
        if (c.heading.isEmpty()) {
            c.heading = QString::fromStdString(c.field);
        }
        // The index is kept instead of the name, so painting a cell needs no lookup by name.
        fields_.push_back(*idx);
        columns_.push_back(std::move(c));
    }
}

// A reset makes the view drop its current cell and read everything again. The field indexes are
// kept, so this suits changed rows, not a changed set of fields; that needs a new binding.
void DatasetModel::reload() {
    beginResetModel();
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->rowCount());
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rows_) {
        return {};
    }
    std::size_t field = fields_[static_cast<std::size_t>(index.column())];
    // The mark answers the check state and nothing else, so no text is drawn beside the box. A
    // value that is not logical shows as unchecked.
    if (isMark(rows_->columns()[field])) {
        if (role != Qt::CheckStateRole) {
            return {};
        }
        Value v = rows_->value(static_cast<std::size_t>(index.row()), field);
        return v.kind() == Value::Kind::Logical && v.asLogical() ? Qt::Checked : Qt::Unchecked;
    }
    // The editor opens with the displayed text, the same form setData() parses back.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return QString::fromStdString(
            rows_->value(static_cast<std::size_t>(index.row()), field).display());
    }
    if (role == Qt::TextAlignmentRole) {
        bool number = rows_->columns()[field].type == ColumnType::Number;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (o == Qt::Horizontal && section >= 0 && section < static_cast<int>(columns_.size())) {
        return columns_[static_cast<std::size_t>(section)].heading;
    }
    // Rows are numbered from one: section 0 shows 1.
    return o == Qt::Vertical ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !rows_) {
        return f;
    }
    const bool writable = editable_ && !columns_[static_cast<std::size_t>(index.column())].readOnly;
    if (isMark(rows_->columns()[fields_[static_cast<std::size_t>(index.column())]])) {
        // A check box, toggled by a click or the space bar, never typed into.
        if (writable) {
            f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }
    if (writable) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

// Stores one value and returns whether it was taken. Callers must have checked flags() first,
// since editable_ is used here without a test.
bool DatasetModel::write(const QModelIndex& index, std::size_t field, const report::Value& v) {
    const report::Column& col = rows_->columns()[field];
    bool written = false;
    QString ruled;
    // guarded() swallows what the store throws, so success is known only by the flag set after
    // setValue() returns. A refusal by rule is caught inside the action and never reaches the
    // error handler.
    guarded("grid." + col.name, [&] {
        try {
            editable_->setValue(static_cast<std::size_t>(index.row()), field, v);
            written = true;
        } catch (const report::WriteRefused& e) {
            // A rule of the form said no: told, not a fault to log.
            ruled = QString::fromStdString(e.what());
        }
    });
    if (!ruled.isEmpty()) {
        emit refused(ruled);
    }
    // Also when refused: the store may have read the record again.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    return written;
}

// Sorts a change into a toggled mark or typed text, and turns away anything flags() does not
// allow. That test also guarantees that editable_ is set and the column is not read-only by the
// time write() is called.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) {
        return false;
    }
    std::size_t field = fields_[static_cast<std::size_t>(index.column())];
    if (role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable)) {
        return write(index, field, Value::logical(value.toInt() == Qt::Checked));
    }
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    const report::Column& col = rows_->columns()[field];
    const QString name = QString::fromStdString(col.name);
    const std::string typed = value.toString().toStdString();
    // Each case below sets either the value or the reason for refusing it; an empty value
    // afterwards means nothing may be written.
    std::optional<Value> v;
    QString why;
    switch (col.type) {
        case ColumnType::Text:
            // Text exactly as wide as the field still fits.
            if (report::displayWidth(typed) > static_cast<std::size_t>(col.width)) {
                why = QStringLiteral("El texto no cabe en el campo %1 (%2 caracteres)")
                          .arg(name)
                          .arg(col.width);
            } else {
                v = Value::text(typed);
            }
            break;
        case ColumnType::Number: {
            // An emptied cell counts as zero. Surplus decimals are refused, not rounded: three
            // typed decimals do not enter a field of two.
            auto d = report::Decimal::parse(typed.empty() ? "0" : typed);
            if (!d || d->decimals > col.decimals) {
                why = QStringLiteral("El valor no es un numero valido para el campo %1").arg(name);
            } else {
                // Measured after rescaling, because the padded decimals take up room too. With
                // width 6 and 2 decimals, 123 becomes 123.00 and fits, while 1234 becomes 1234.00,
                // seven characters, and is refused.
                report::Decimal r = d->rescaled(col.decimals);
                if (r.toString().size() > static_cast<std::size_t>(col.width)) {
                    why = QStringLiteral("El valor no cabe en el campo %1").arg(name);
                } else {
                    v = Value::number(r);
                }
            }
            break;
        }
        case ColumnType::Date: {
            auto d = report::parseDisplayDate(typed);
            if (!d) {
                why = QStringLiteral("Fecha invalida en el campo %1").arg(name);
            } else {
                v = Value::date(*d);
            }
            break;
        }
        case ColumnType::Logical: {
            // Case and surrounding spaces do not matter, and an emptied cell means false.
            QString t = value.toString().trimmed().toUpper();
            if (t == QLatin1String("S") || t == QLatin1String("T")) {
                v = Value::logical(true);
            } else if (t == QLatin1String("N") || t == QLatin1String("F") || t.isEmpty()) {
                v = Value::logical(false);
            } else {
                why = QStringLiteral("El campo %1 admite S o N").arg(name);
            }
            break;
        }
    }
    if (!v) {
        emit refused(why);
        return false;
    }
    return write(index, field, *v);
}

// The model is a child of the grid and goes with it. The grid starts read-only, selecting whole
// rows.
DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new DatasetModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    connect(model_, &DatasetModel::refused, this,
            [](const QString& why) { interaction().tell(why, kMensajeDelSistema, Icon::Warning); });
    // On an editable cell a double click opens the editor, so it must not also activate the row. A
    // mark cell is never editable in this sense, so a double click there does activate it.
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!(model_->flags(i) & Qt::ItemIsEditable)) {
            emit rowActivated(i.row());
        }
    });
}

void DataGrid::setDataset(const report::Dataset* rows, std::vector<GridColumn> columns) {
    model_->setDataset(rows, std::move(columns));
    // Must follow the binding, as it reads the model's new columns and field indexes.
    fitColumns();
    // Takes back the triggers an earlier editable binding may have set.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (model_->rowCount() > 0) {
        setCurrentRow(0);
    }
}

void DataGrid::setEditableDataset(report::EditableDataset* rows, std::vector<GridColumn> columns) {
    model_->setEditableDataset(rows, std::move(columns));
    fitColumns();
    // Single cells are selected here, so the operator sees which cell the next key will edit.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    if (model_->rowCount() > 0) {
        setCurrentRow(0);
    }
}

int DataGrid::currentRow() const {
    QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row) {
    // Keeps the current column, or takes the first when there is no current cell (column -1). A
    // row outside the data gives an invalid index, not some other cell.
    setCurrentIndex(model_->index(row, std::max(0, currentIndex().column())));
}

// Enter activates the row only when no editor is open and the current cell cannot be edited;
// otherwise the key keeps its usual table meaning.
void DataGrid::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState &&
        currentRow() >= 0 && !(model_->flags(currentIndex()) & Qt::ItemIsEditable)) {
        emit rowActivated(currentRow());
        return;
    }
    QTableView::keyPressEvent(e);
}

// Computes the natural width of each column, indexed by grid column, and picks the one to stretch.
// Without rows the list stays empty and stretch_ stays -1, which sizeHint() and spreadSpare() take
// as nothing to do.
void DataGrid::fitColumns() {
    natural_.clear();
    stretch_ = -1;
    const report::Dataset* rows = model_->dataset();
    if (!rows)
        return;
    const QFontMetrics cell = fontMetrics();
    const QFontMetrics head = horizontalHeader()->fontMetrics();
    const int digit = cell.horizontalAdvance(QLatin1Char('0'));
    // Stored widths run to 254 characters (a memo more): a column is opened
    // no wider than 40, and scrolls or is widened by hand beyond that.
    constexpr int kWidestOpened = 40;
    int widestText = 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const report::Column& col = rows->columns().at(model_->fieldOf(c));
        int chars = col.width;
        if (col.type == report::ColumnType::Date)
            chars = 10;
        else if (col.type == report::ColumnType::Number)
            chars = col.width + 1;
        else if (col.type == report::ColumnType::Logical)
            chars = 1;
        chars = std::clamp(chars, 1, kWidestOpened);
        const QString heading = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The wider of heading and contents wins. With a digit of 7 pixels, a text field of 10
        // needs 10 * 7 + 7 = 77; a heading of 50 needs 50 + 14 = 64, so the column opens at 77. A
        // field of 60 is cut to 40 characters and opens at 287.
        const int w = std::max(head.horizontalAdvance(heading) + 2 * digit, chars * digit + digit);
        natural_.push_back(w);
        horizontalHeader()->resizeSection(c, w);
        // Compares stored widths, not the capped ones, so a field of 60 beats one of 50 though
        // both open at 40 characters. Of equal widths the first column wins.
        if (col.type == report::ColumnType::Text && col.width > widestText) {
            widestText = col.width;
            stretch_ = c;
        }
    }
    spreadSpare();
    updateGeometry();  // the layouts read the new size hint
}

// Gives the stretch column what the others leave, never less than its natural width. With a
// natural width of 150 and others taking 300, a viewport of 500 gives it 200; one of 400 would
// leave 100, so it stays at 150 and the grid scrolls.
void DataGrid::spreadSpare() {
    if (stretch_ < 0 || stretch_ >= static_cast<int>(natural_.size()))
        return;
    int others = 0;
    for (int c = 0; c < static_cast<int>(natural_.size()); ++c)
        if (c != stretch_)
            others += horizontalHeader()->sectionSize(c);
    const int spare = viewport()->width() - others;
    horizontalHeader()->resizeSection(
        stretch_, std::max(natural_[static_cast<std::size_t>(stretch_)], spare));
}

void DataGrid::resizeEvent(QResizeEvent* e) {
    // The base class goes first: it settles the headers and scroll bars that decide the viewport
    // width read next.
    QTableView::resizeEvent(e);
    spreadSpare();
}

QSize DataGrid::sizeHint() const {
    QSize hint = QTableView::sizeHint();
    if (natural_.empty())
        return hint;
    int w = 0;
    // Sums natural widths, not current ones; otherwise a stretched column would feed its extra
    // width back into the hint.
    for (int n : natural_)
        w += n;
    w += verticalHeader()->isVisible() ? verticalHeader()->sizeHint().width() : 0;
    // Room for the vertical scroll bar is reserved even while it is hidden, so its appearance does
    // not cover a column.
    w += verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    return {std::max(hint.width(), w), hint.height()};
}

}  // namespace korvex::forms
