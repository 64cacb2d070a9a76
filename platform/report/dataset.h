#pragma once
// The rows a report prints, a grid shows and a listing's selection produces.
//
// This is the seam to the table engine: a `korvex::table::Result` or an open
// `Table` reaches the report writer and the forms through the adapters of
// `table_dataset.h` (library korvex_report_table). Nothing here depends on
// the engine, so pagination builds and is tested without file code;
// `MemoryDataset` serves fixtures and rows built in memory.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/value.h"

namespace korvex::report {

enum class ColumnType { Text, Number, Date, Logical };

struct Column {
    std::string name;  // the field name ("clicod"); compared without regard to case
    ColumnType type = ColumnType::Text;
    int width = 10;    // characters of the field as stored
    int decimals = 0;  // numbers only
};

class Dataset {
  public:
    virtual ~Dataset() = default;
    virtual const std::vector<Column>& columns() const = 0;
    virtual std::size_t rowCount() const = 0;
    // The value at (row, column); Null for a missing value.
    virtual Value value(std::size_t row, std::size_t column) const = 0;

    // The column's index by name, without regard to case.
    std::optional<std::size_t> columnIndex(std::string_view name) const;
};

// Rows a grid may write back into.
class EditableDataset : public Dataset {
  public:
    // Replaces one value. A value of the wrong kind for its column is a fault
    // of the caller (std::invalid_argument); a value the store refuses (too
    // long, a lock refused) throws with the reason, and nothing is changed.
    virtual void setValue(std::size_t row, std::size_t column, const Value& v) = 0;
};

class MemoryDataset : public EditableDataset {
  public:
    MemoryDataset() = default;
    explicit MemoryDataset(std::vector<Column> columns) : columns_(std::move(columns)) {}

    const std::vector<Column>& columns() const override { return columns_; }
    std::size_t rowCount() const override { return rows_.size(); }
    Value value(std::size_t row, std::size_t column) const override;

    // Appends a row; it must have one value per column, of the column's kind
    // (or Null). Throws std::invalid_argument otherwise.
    void addRow(std::vector<Value> row);
    // Replaces one value, under the same rule.
    void setValue(std::size_t row, std::size_t column, const Value& v) override;
    void clear() { rows_.clear(); }

  private:
    void check(std::size_t column, const Value& v) const;
    std::vector<Column> columns_;
    std::vector<std::vector<Value>> rows_;
};

// The kind of value a column of type `t` holds.
Value::Kind kindOf(ColumnType t);

}  // namespace korvex::report
