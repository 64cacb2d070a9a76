#pragma once
// A grid over a dataset: read-only over any Dataset (a report::ResultDataset
// over a selection), editable over an EditableDataset (a report::TableDataset
// writes each accepted cell straight to its table), its columns bound to
// fields by name.
//
// A typed value that does not fit its field is refused before anything is
// written, and the operator is told why. A write the store refuses (a lock
// not granted, a value the table does not take) goes to the error boundary,
// which tells and logs it; one a rule of the form refuses
// (report::WriteRefused) is told only. The cell keeps what the store holds.
//
// The deletion-mark column (report::kDeletionMark, a TableDataset with its
// mark shown) is a check box: checked on a deleted record. Where it is not
// read-only a click or the space bar toggles it, which deletes or recalls
// the record; it is never typed into.
#include <QAbstractTableModel>
#include <QTableView>
#include <string>
#include <vector>

#include "platform/report/dataset.h"

namespace korvex::forms {

struct GridColumn {
    std::string field;  // field name, without regard to case
    QString heading;    // empty: the field name
    bool readOnly = false;
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DatasetModel(QObject* parent = nullptr);

    // Shows `rows` (not owned); no columns given: every field.
    void setDataset(const report::Dataset* rows, std::vector<GridColumn> columns = {});
    // As above, and typed values are written back into `rows`.
    void setEditableDataset(report::EditableDataset* rows, std::vector<GridColumn> columns = {});
    // Call after the rows changed underneath.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Parses the text by the field's type; a value that does not fit the
    // field (too long, too many digits or decimals, not a date) is refused
    // and `refused` tells why. A write the rows refuse goes to the error
    // boundary (where: "grid.<field>") and returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The dataset field shown in grid column `c`.
    std::size_t fieldOf(int c) const { return fields_.at(static_cast<std::size_t>(c)); }
    const report::Dataset* dataset() const { return rows_; }

  signals:
    void refused(const QString& why);

  private:
    void bind(std::vector<GridColumn> columns);
    bool write(const QModelIndex& index, std::size_t field, const report::Value& v);
    const report::Dataset* rows_ = nullptr;
    report::EditableDataset* editable_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<std::size_t> fields_;
};

class DataGrid : public QTableView {
    Q_OBJECT
  public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataset(const report::Dataset* rows, std::vector<GridColumn> columns = {});
    void setEditableDataset(report::EditableDataset* rows, std::vector<GridColumn> columns = {});
    DatasetModel* datasetModel() const { return model_; }
    // The highlighted row, -1 when none.
    int currentRow() const;
    void setCurrentRow(int row);
    // Opens wide enough for every column at its natural width.
    QSize sizeHint() const override;

  signals:
    // Enter or a double click on a row.
    void rowActivated(int row);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // Each column as wide as its heading and its stored width (dates as
    // dd/mm/yyyy); the widest text column takes the spare width, so a name
    // gets it rather than whichever column comes last.
    void fitColumns();
    void spreadSpare();
    DatasetModel* model_;
    std::vector<int> natural_;
    int stretch_ = -1;
};

}  // namespace korvex::forms
