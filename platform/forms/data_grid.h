#pragma once
// A grid over a dataset: read-only over any Dataset, editable over a
// MemoryDataset, its columns bound to fields by name.
//
// When the table engine's results and tables get their Dataset adapter
// (see platform/report/dataset.h), the same grid shows them; an editable
// grid over a table will then write through an adapter that implements the
// same setValue rule as MemoryDataset.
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
    void setEditableDataset(report::MemoryDataset* rows, std::vector<GridColumn> columns = {});
    // Call after the rows changed underneath.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Parses the text by the field's type; a value that does not fit the
    // field (too long, too many digits or decimals, not a date) is refused
    // and `refused` tells why.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The dataset field shown in grid column `c`.
    std::size_t fieldOf(int c) const { return fields_.at(static_cast<std::size_t>(c)); }

  signals:
    void refused(const QString& why);

  private:
    void bind(std::vector<GridColumn> columns);
    const report::Dataset* rows_ = nullptr;
    report::MemoryDataset* editable_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<std::size_t> fields_;
};

class DataGrid : public QTableView {
    Q_OBJECT
  public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataset(const report::Dataset* rows, std::vector<GridColumn> columns = {});
    void setEditableDataset(report::MemoryDataset* rows, std::vector<GridColumn> columns = {});
    DatasetModel* datasetModel() const { return model_; }
    // The highlighted row, -1 when none.
    int currentRow() const;
    void setCurrentRow(int row);

  signals:
    // Enter or a double click on a row.
    void rowActivated(int row);

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    DatasetModel* model_;
};

}  // namespace korvex::forms
