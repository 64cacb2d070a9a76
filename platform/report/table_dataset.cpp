/*
 * Carries columns and values between the table engine and the report, and puts a query result or
 * an open table behind the dataset interface. Reads pass through fromTable; field writes pass
 * through toTable, which checks a value against the field definition before the record is touched.
 * A TableDataset keeps record numbers only, so a row is read by moving the table's own cursor.
 * That cursor is shared with other users of the same handle, which is why reads and writes
 * position it first. Changes to the deletion mark take a separate path with an explicit lock.
 */
#include "platform/report/table_dataset.h"

#include <climits>
#include <stdexcept>

#include "platform/os/codepage.h"

namespace korvex::report {

namespace {

using table::FieldType;

[[noreturn]] void doesNotFit(const table::FieldDef& field, const std::string& why) {
    throw table::TableError(table::ErrorCode::ValueDoesNotFit, "field " + field.name + ": " + why);
}

}  // namespace

Column columnOf(const table::FieldDef& field) {
    Column c;
    c.name = field.name;
    c.width = field.length;
    switch (field.type) {
        case FieldType::Character:
            c.type = ColumnType::Text;
            break;
        case FieldType::Memo:
            // The stored width is the block pointer's; the text has no limit.
            c.type = ColumnType::Text;
            c.width = INT_MAX;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            c.type = ColumnType::Number;
            c.decimals = field.decimals;
            break;
        case FieldType::Date:
            c.type = ColumnType::Date;
            break;
        case FieldType::Logical:
            c.type = ColumnType::Logical;
            break;
    }
    return c;
}

Value fromTable(const table::Value& v) {
    switch (v.kind()) {
        case table::Value::Kind::Null:
            return {};
        case table::Value::Kind::Text:
            return Value::text(os::cp1252ToUtf8(table::trimRight(v.asText())));
        case table::Value::Kind::Number: {
            const table::Decimal& d = v.asNumber();
            table::Decimal::Units u = d.units();
            // Tested before the cast, which would otherwise change a number too wide for 64 bits
            // without a sign. 9223372036854775807 units pass and one more throws; the scale plays
            // no part, so 12.34 travels as 1234 units with scale 2.
            if (u > INT64_MAX || u < INT64_MIN) {
                throw std::overflow_error("number " + d.toString() +
                                          " is beyond what a report adds exactly");
            }
            return Value::number(Decimal::of(static_cast<std::int64_t>(u), d.scale()));
        }
        case table::Value::Kind::Date:
            return Value::date(Date{v.asText()});
        case table::Value::Kind::Logical:
            return Value::logical(v.asLogical());
    }
    return {};
}

table::Value toTable(const Value& v, const table::FieldDef& field) {
    // Null leaves before the kind check, so it is accepted for a field of any type.
    if (v.isNull()) {
        return {};
    }
    // The field's own column decides the kind wanted, so a memo takes a text and a float a number.
    // Nothing is converted: the text "5" for a numeric field throws.
    if (v.kind() != kindOf(columnOf(field).type)) {
        throw std::invalid_argument("value of the wrong kind for field " + field.name);
    }
    switch (v.kind()) {
        case Value::Kind::Text: {
            std::string bytes = os::utf8ToCp1252(v.asText());
            // Converting back shows whether a character was lost on the way. The length of the
            // text is not tested here.
            if (os::cp1252ToUtf8(bytes) != v.asText()) {
                doesNotFit(field, "a character the stored code page does not have");
            }
            return table::Value::text(std::move(bytes));
        }
        case Value::Kind::Number: {
            const Decimal& d = v.asNumber();
            // Only the scales are compared: 1.5 with scale 1 enters a field of 2 decimals, while
            // 1.50 with scale 2 is refused by a field of 1, although its last digit is zero.
            if (d.decimals > field.decimals) {
                doesNotFit(field, d.toString() + " has more decimals than the field's " +
                                      std::to_string(field.decimals));
            }
            return table::Value::number(table::Decimal(d.units, d.decimals));
        }
        case Value::Kind::Date:
            return table::Value::date(v.asDate().yyyymmdd);
        case Value::Kind::Logical:
            return table::Value::logical(v.asLogical());
        case Value::Kind::Null:
            break;
    }
    return {};
}

ResultDataset::ResultDataset(table::Result result) : result_(std::move(result)) {
    for (const table::FieldDef& f : result_.schema()) {
        columns_.push_back(columnOf(f));
    }
}

Value ResultDataset::value(std::size_t row, std::size_t column) const {
    if (row >= result_.rowCount() || column >= columns_.size()) {
        throw std::out_of_range("dataset position out of range");
    }
    return fromTable(result_.row(row)[column]);
}

TableDataset::TableDataset(table::Table& table, Mark mark,
                           std::function<bool(const table::Record&)> where)
    : table_(&table), mark_(mark == Mark::Shown), where_(std::move(where)) {
    // The mark has to be pushed before the fields: fieldOf counts on it being column 0.
    if (mark_) {
        columns_.push_back({std::string(kDeletionMark), ColumnType::Logical, 1, 0});
    }
    for (const table::FieldLayout& f : table.fields()) {
        columns_.push_back(columnOf(f.def));
    }
    reload();
}

// The filter is applied here alone. A record changed later so that it no longer passes stays a row
// until the next reload, and row indexes taken before a reload may then mean other records.
void TableDataset::reload() {
    recnos_.clear();
    table_->scan([this](std::uint32_t recno, const table::Record& r) {
        if (!where_ || where_(r)) {
            recnos_.push_back(recno);
        }
        return true;
    });
}

void TableDataset::position(std::size_t row) const {
    std::uint32_t r = recnos_.at(row);
    // Reading several columns of one row moves the cursor once. At either end of the table the
    // record number is not relied on and the move is made anyway.
    if (table_->eof() || table_->bof() || table_->recno() != r) {
        table_->goTo(r);
    }
}

int TableDataset::fieldOf(std::size_t column) const {
    if (column >= columns_.size()) {
        throw std::out_of_range("dataset position out of range");
    }
    // With the mark shown, column 0 gives -1 and column 3 gives field 2; without it the two
    // numbers agree.
    return static_cast<int>(column) - (mark_ ? 1 : 0);
}

Value TableDataset::value(std::size_t row, std::size_t column) const {
    const int field = fieldOf(column);
    position(row);
    if (field < 0) {
        return Value::logical(table_->isDeleted());
    }
    return fromTable(table_->get(field));
}

void TableDataset::setValue(std::size_t row, std::size_t column, const Value& v) {
    const int field = fieldOf(column);
    if (field < 0) {
        if (v.kind() != Value::Kind::Logical) {
            throw std::invalid_argument("the deletion mark takes a logical value");
        }
        setMark(row, v.asLogical());
        return;
    }
    // Converted before the cursor moves, so a refused value throws with the record untouched.
    table::Value stored = toTable(v, table_->fields()[static_cast<std::size_t>(field)].def);
    position(row);
    table_->set(field, stored);
}

void TableDataset::setMark(std::size_t row, bool deleted) {
    const std::uint32_t r = recnos_.at(row);
    table_->goTo(r);
    // A lock the caller already holds is kept; one taken here is let go
    // however the change ends.
    const bool held = table_->isExclusive() || table_->isFileLocked() || table_->isRecordLocked(r);
    if (!held && !table_->lockRecord()) {
        throw table::TableError(table::ErrorCode::Locked, "record " + std::to_string(r) + " of " +
                                                              table_->path().string() +
                                                              " is locked by another user");
    }
    // Built only after the lock was obtained, so a refused lock has nothing to release.
    struct Unlock {
        table::Table& t;
        std::uint32_t r;
        bool keep;
        ~Unlock() {
            if (!keep) {
                t.unlockRecord(r);
            }
        }
    } unlock{*table_, r, held};
    // The lock read the record again: the mark is the one on file now.
    if (table_->isDeleted() == deleted) {
        return;
    }
    // Comes after the comparison above, so the check does not run when the mark is already as
    // asked, and before the write, so its exception can still prevent it.
    if (markCheck_) {
        markCheck_(table_->record(), deleted);
    }
    if (deleted) {
        table_->deleteRecord();
    } else {
        table_->recall();
    }
}

}  // namespace korvex::report
