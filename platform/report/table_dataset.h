#pragma once
// The table engine's rows as the report writer, grids and listings see them.
//
// Field types map C, M -> Text, N, F -> Number (the field's decimals kept as
// the scale, exact: no double on the way), D -> Date, L -> Logical. Texts are
// stored in Windows-1252 and reach the report as UTF-8 with the padding of the
// field dropped; writes go the other way. A result's Null (the missing side of
// a left join) stays Null.
//
// Kept apart from korvex_report_core so that pagination links no file code.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/report/dataset.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::report {

Column columnOf(const table::FieldDef& field);
// Throws std::overflow_error for a number beyond 64-bit units (a 20-digit
// field filled to the last digit), which the report cannot add exactly.
Value fromTable(const table::Value& v);
// The value to store in `field`. Throws table::TableError(ValueDoesNotFit)
// for a text with characters Windows-1252 has no place for and for a number
// with more decimals than the field (never rounded or replaced silently).
table::Value toTable(const Value& v, const table::FieldDef& field);

// A result, owned.
class ResultDataset : public Dataset {
  public:
    explicit ResultDataset(table::Result result);

    const table::Result& result() const { return result_; }
    const std::vector<Column>& columns() const override { return columns_; }
    std::size_t rowCount() const override { return result_.rowCount(); }
    Value value(std::size_t row, std::size_t column) const override;

  private:
    table::Result result_;
    std::vector<Column> columns_;
};

// The name of the deletion-mark column: no field can have it, since a
// field name holds letters, digits and "_" only.
inline constexpr std::string_view kDeletionMark = "*";

// A write the store refused by its own rule (not a fault): the text, in
// Spanish, is for the operator.
class WriteRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The visible records of an open table (not owned), in physical order as read
// when built or at reload(). Values are read from the file when asked.
//
// A write goes through the table's setters: the record lock for that one write
// is taken with the handle's LockWait (setLockWait: the standard prompt in a
// form), the record is read again, then changed. A refused lock throws
// table::TableError(Locked), a value that does not fit ValueDoesNotFit; the
// record is left as it was.
//
// With Mark::Shown the deletion mark comes first, as a Logical column named
// kDeletionMark (true: deleted), and the fields follow. Setting it false
// recalls the record, true deletes it again: one record, under its lock
// (taken as above), read again once locked; when the record already holds
// the mark asked for (another station changed it) nothing is written. The
// handle's showDeleted() says whether deleted records are seen at all.
class TableDataset : public EditableDataset {
  public:
    enum class Mark { Hidden, Shown };
    // Only the records passing `where` are rows (every visible one without).
    explicit TableDataset(table::Table& table, Mark mark = Mark::Hidden,
                          std::function<bool(const table::Record&)> where = {});

    // Runs under the record's lock, on the record read again, before its
    // mark changes to `deleting`; what it throws (WriteRefused for a rule of
    // the form's own) leaves the record as it was and reaches the caller.
    using MarkCheck = std::function<void(const table::Record& record, bool deleting)>;
    void setMarkCheck(MarkCheck check) { markCheck_ = std::move(check); }

    // Reads the record numbers again (appends, deletions by others).
    void reload();
    std::uint32_t recno(std::size_t row) const { return recnos_.at(row); }
    table::Table& table() const { return *table_; }

    const std::vector<Column>& columns() const override { return columns_; }
    std::size_t rowCount() const override { return recnos_.size(); }
    Value value(std::size_t row, std::size_t column) const override;
    void setValue(std::size_t row, std::size_t column, const Value& v) override;

  private:
    void position(std::size_t row) const;
    void setMark(std::size_t row, bool deleted);
    // The table field of dataset column `column`; -1 for the mark.
    int fieldOf(std::size_t column) const;
    table::Table* table_;
    bool mark_;
    std::function<bool(const table::Record&)> where_;
    MarkCheck markCheck_;
    std::vector<Column> columns_;
    std::vector<std::uint32_t> recnos_;
};

}  // namespace korvex::report
