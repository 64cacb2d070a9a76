#pragma once
// In-memory result sets: a field schema and rows of typed values, filled by
// selections over tables and other results. Selections are C++ predicates and
// key functions, never query text. Forms read a result, grids show it, reports
// print it, and writeWorkTable() writes it out as a scratch table.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/table/schema.h"
#include "platform/table/table.h"
#include "platform/table/value.h"

namespace korvex::table {

class Result;

// One row of a result, as predicates and key functions see it.
class RowRef {
  public:
    RowRef(const Result& result, std::size_t row) : result_(&result), row_(row) {}
    std::size_t index() const { return row_; }
    const Value& operator[](std::size_t column) const;
    const Value& get(std::string_view column) const;
    // Typed reads; a Null value reads as blank text, zero with the column's
    // decimals, the empty date, false.
    std::string text(std::string_view column) const;
    Decimal number(std::string_view column) const;
    std::string date(std::string_view column) const;
    bool logical(std::string_view column) const;

  private:
    const Result* result_;
    std::size_t row_;
};

class Result {
  public:
    using Row = std::vector<Value>;

    // The schema is checked as a table's would be (names, widths, decimals).
    explicit Result(Schema schema);

    const Schema& schema() const { return schema_; }
    std::size_t columnCount() const { return schema_.size(); }
    std::size_t rowCount() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // -1 when absent; names compare without regard to case.
    int findColumn(std::string_view name) const;
    std::size_t column(std::string_view name) const;  // NotFound when absent
    const Row& row(std::size_t i) const { return rows_.at(i); }
    RowRef ref(std::size_t i) const { return RowRef(*this, i); }
    const Value& at(std::size_t row, std::string_view column) const;

    // Each value's kind must suit its column (Null always does); else
    // InvalidArgument. Widths are checked when the result is written out.
    void addRow(Row row);
    void reserve(std::size_t n) { rows_.reserve(n); }
    // Replaces the rows (a selection's internals; the rows must suit the schema).
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }

  private:
    Schema schema_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::vector<Row> rows_;
};

// The visible records of `table` (deleted ones only when the handle shows
// them) passing `where`, with `columns` (all fields when empty), in physical
// order. Memo columns carry their text.
Result selectFrom(Table& table, const std::function<bool(const Record&)>& where = {},
                  const std::vector<std::string>& columns = {});

Result filter(const Result& in, const std::function<bool(const RowRef&)>& where);

// The named columns, in the given order.
Result project(const Result& in, const std::vector<std::string>& columns);

struct SortKey {
    std::function<Value(const RowRef&)> key;
    bool descending = false;
    static SortKey column(std::string name, bool descending = false);
};
// A stable sort by the keys in turn.
Result orderBy(const Result& in, const std::vector<SortKey>& keys);

enum class JoinKind { Inner, Left };
// Rows of `left` with the rows of `right` whose key columns hold equal values
// (texts equal once trailing blanks are ignored). The output has every left
// column, then the right columns except its key columns; another right column
// named like a left one is refused (project() first). Left join: a left row
// without a match comes once, its right columns Null. Order: left rows in
// turn, each with its matches in right order.
Result join(const Result& left, const Result& right, const std::vector<std::string>& leftKeys,
            const std::vector<std::string>& rightKeys, JoinKind kind = JoinKind::Inner);

struct Aggregate {
    enum class Kind { Sum, Count };
    Kind kind = Kind::Sum;
    std::string column;  // the summed column; unused for Count
    std::string as;      // the output column's name
    int length = 0;      // output width; 0: the column's width plus 4 (10 for Count), at most 20
    static Aggregate sum(std::string column, std::string as, int length = 0);
    static Aggregate count(std::string as, int length = 0);
};
// One row per distinct value of the `by` columns, in the order of those
// values, with the group columns and then the aggregates. Sums are exact and
// keep the summed column's decimals. Without `by`, one row for all (also when
// `in` is empty).
Result group(const Result& in, const std::vector<std::string>& by,
             const std::vector<Aggregate>& aggregates);

// The rows that differ from every earlier row, first occurrences in order.
Result distinct(const Result& in);

// Writes `result` as a table at `path`, replacing a table that is there
// (HeldExclusively while someone has it open), then it opens as any table.
// A value that does not fit its column throws ValueDoesNotFit; Null values
// are written as blanks.
void writeWorkTable(const Result& result, const std::filesystem::path& path);

}  // namespace korvex::table
