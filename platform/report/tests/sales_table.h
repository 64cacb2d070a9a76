#pragma once
// The sales fixture as a DBF table: what a listing's selection reads.
#include <filesystem>

#include "platform/report/table_dataset.h"
#include "platform/report/tests/sales_fixture.h"
#include "platform/table/table.h"

namespace korvex::report::testing {

// The table's fields, as the fixture's columns.
inline table::Schema salesSchema(const MemoryDataset& rows) {
    table::Schema schema;
    for (const Column& c : rows.columns()) {
        table::FieldDef f;
        f.name = c.name;
        for (char& ch : f.name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        f.length = c.width;
        f.decimals = c.decimals;
        f.type = c.type == ColumnType::Number    ? table::FieldType::Numeric
                 : c.type == ColumnType::Date    ? table::FieldType::Date
                 : c.type == ColumnType::Logical ? table::FieldType::Logical
                                                 : table::FieldType::Character;
        schema.push_back(f);
    }
    return schema;
}

// Writes `rows` as the table at `path`, and after them a deleted record of the
// first laboratory with an amount no total may include.
inline void writeSalesTable(const std::filesystem::path& path, const MemoryDataset& rows) {
    table::Schema schema = salesSchema(rows);
    table::Table::create(path, schema, table::CreateMode::Replace);
    table::Table t = table::Table::open(path);
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        table::Record rec = t.blankRecord();
        for (std::size_t c = 0; c < schema.size(); ++c) {
            rec.set(static_cast<int>(c), toTable(rows.value(r, c), schema[c]));
        }
        t.append(rec);
    }
    table::Record gone = t.blankRecord();
    gone.setString("STOCOD", "0001005");
    gone.setString("STONOM", "ANULADO");
    gone.setString("STOLAB", "BAGO");
    gone.setDecimal("STOIMP", table::Decimal(99999, 2));
    t.append(gone);
    t.deleteRecord();
}

}  // namespace korvex::report::testing
