/*
 * Copies a table into memory in two passes: the field layouts become the columns, then a scan
 * turns each record into a row. Column i and field i are the same position throughout, so no field
 * may be skipped in either pass.
 */
#include "shell/forms/table_rows.h"

#include "platform/os/codepage.h"

namespace korvex::shell::forms {

report::MemoryDataset tableRows(table::Table& t) {
    using table::FieldType;
    std::vector<report::Column> columns;
    for (const table::FieldLayout& f : t.fields()) {
        report::Column c;
        c.name = f.def.name;
        c.width = f.def.length;
        c.decimals = f.def.decimals;
        switch (f.def.type) {
            case FieldType::Numeric:
            case FieldType::Float:
                c.type = report::ColumnType::Number;
                break;
            case FieldType::Date:
                c.type = report::ColumnType::Date;
                break;
            case FieldType::Logical:
                c.type = report::ColumnType::Logical;
                break;
            // Character and memo fields both end up here.
            default:
                c.type = report::ColumnType::Text;
        }
        columns.push_back(std::move(c));
    }
    report::MemoryDataset rows(columns);
    t.scan([&](std::uint32_t, const table::Record& r) {
        std::vector<report::Value> values;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int f = static_cast<int>(i);
            const table::FieldLayout& field = t.fields()[i];
            // A fixed mark stands in for the memo, whose content is not read.
            if (field.def.type == FieldType::Memo) {
                values.push_back(report::Value::text("(memo)"));
                continue;
            }
            // A blank number, date or logical becomes an empty value, so that the grid doesn't
            // show it as 0 or false. Blank text needs no such case: trimming leaves it empty.
            if (r.isBlank(f) && columns[i].type != report::ColumnType::Text) {
                values.push_back(columns[i].type == report::ColumnType::Date
                                     ? report::Value::date({})
                                     : report::Value());
                continue;
            }
            switch (columns[i].type) {
                case report::ColumnType::Number: {
                    table::Decimal d = r.getDecimal(f);
                    // Units and scale are carried over as they are, without floating point:
                    // 12345.67 is 1234567 units at scale 2.
                    values.push_back(report::Value::number(
                        report::Decimal::of(static_cast<std::int64_t>(d.units()), d.scale())));
                    break;
                }
                case report::ColumnType::Date:
                    values.push_back(report::Value::date({r.getDate(f)}));
                    break;
                case report::ColumnType::Logical:
                    values.push_back(report::Value::logical(r.getBool(f)));
                    break;
                case report::ColumnType::Text:
                    values.push_back(
                        report::Value::text(os::cp1252ToUtf8(table::trimRight(r.raw(f)))));
                    break;
            }
        }
        rows.addRow(std::move(values));
        // True asks the scan to go on to the next record.
        return true;
    });
    return rows;
}

}  // namespace korvex::shell::forms
