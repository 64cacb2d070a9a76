#include "platform/report/dataset.h"

#include <stdexcept>

namespace korvex::report {

std::optional<std::size_t> Dataset::columnIndex(std::string_view name) const {
    const auto& cols = columns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (sameName(cols[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

Value::Kind kindOf(ColumnType t) {
    switch (t) {
        case ColumnType::Text:
            return Value::Kind::Text;
        case ColumnType::Number:
            return Value::Kind::Number;
        case ColumnType::Date:
            return Value::Kind::Date;
        case ColumnType::Logical:
            return Value::Kind::Logical;
    }
    return Value::Kind::Null;
}

Value MemoryDataset::value(std::size_t row, std::size_t column) const {
    if (row >= rows_.size() || column >= columns_.size()) {
        throw std::out_of_range("dataset position out of range");
    }
    return rows_[row][column];
}

void MemoryDataset::check(std::size_t column, const Value& v) const {
    if (!v.isNull() && v.kind() != kindOf(columns_[column].type)) {
        throw std::invalid_argument("value of the wrong kind for field " + columns_[column].name);
    }
}

void MemoryDataset::addRow(std::vector<Value> row) {
    if (row.size() != columns_.size()) {
        throw std::invalid_argument("row has " + std::to_string(row.size()) + " values for " +
                                    std::to_string(columns_.size()) + " fields");
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
        check(i, row[i]);
    }
    rows_.push_back(std::move(row));
}

void MemoryDataset::setValue(std::size_t row, std::size_t column, const Value& v) {
    if (row >= rows_.size() || column >= columns_.size()) {
        throw std::out_of_range("dataset position out of range");
    }
    check(column, v);
    rows_[row][column] = v;
}

}  // namespace korvex::report
