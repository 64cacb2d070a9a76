#pragma once
// The rows a report prints, a grid shows and a listing's selection produces.
//
// This is the seam to the table engine: a `korvex::table::Result` (or an open
// work table) reaches the report writer and the forms through an adapter that
// implements `Dataset` over it, mapping field types C -> Text, N/F -> Number
// (the field's decimals kept as the scale), D -> Date, L -> Logical, with
// texts converted from the stored code page to UTF-8. Nothing here depends on
// the engine; `MemoryDataset` serves fixtures and the results built in memory.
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

class MemoryDataset : public Dataset {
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
    void setValue(std::size_t row, std::size_t column, Value v);
    void clear() { rows_.clear(); }

  private:
    void check(std::size_t column, const Value& v) const;
    std::vector<Column> columns_;
    std::vector<std::vector<Value>> rows_;
};

// The kind of value a column of type `t` holds.
Value::Kind kindOf(ColumnType t);

}  // namespace korvex::report
